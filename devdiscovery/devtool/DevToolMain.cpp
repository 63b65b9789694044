// The developer tool that starts a project's program: tavlin-devtool run --project <folder> -c <config>
// The folder holds "<folder name>.tavlinproj", whose line "program=<path>" names the program (a relative
// path counts from the folder). The tool replaces itself with that program (same process, same
// environment, no shell), so whoever started the tool holds the program.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage = "usage: tavlin-devtool run --project <folder> -c <Debug|Release>";

int Fail(const std::string& text) {
    std::fprintf(stderr, "tavlin-devtool: %s\n", text.c_str());
    return 2;
}

std::optional<std::string> ProgramOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("program=", 0) == 0) return line.substr(8);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> project;
    std::optional<std::string> configuration;
    if (args.empty() || args[0] != "run") return Fail(Usage);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--project" && i + 1 < args.size()) {
            project = args[++i];
        } else if (args[i] == "-c" && i + 1 < args.size()) {
            configuration = args[++i];
        } else {
            return Fail(Usage);
        }
    }
    if (!project || !configuration) return Fail(Usage);
    if (*configuration != "Debug" && *configuration != "Release") {
        return Fail("the configuration must be Debug or Release, not \"" + *configuration + "\"");
    }

    const std::filesystem::path folder = std::filesystem::absolute(*project).lexically_normal();
    const std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    const std::filesystem::path file = folder / (name + ".tavlinproj");
    const std::optional<std::string> named = ProgramOf(file);
    if (!named || named->empty()) return Fail("no program is named in " + file.string());
    std::filesystem::path program(*named);
    if (program.is_relative()) program = folder / program;

    std::printf("tavlin-devtool: running %s (%s)\n", program.filename().c_str(), configuration->c_str());
    std::fflush(stdout);
    const std::string path = program.string();
    char* const child[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(path.c_str(), child);
    return Fail("could not run " + path + ": " + std::strerror(errno));
}
