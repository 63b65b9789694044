/*
 * Tells the user that the program cannot start, going from the channel that needs least to the one
 * that needs most: standard error, the log file, then a dialog. A failing log does not stop the
 * dialog, and CanShowDialog decides from the arguments and environment whether the dialog is
 * tried.
 */
#include "desktop/app/StartFailureReport.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "client_core/logging/Logger.h"
#include "desktop/logging/FileLogger.h"

namespace tavlin {

namespace {

std::optional<std::string> FromProcess(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// An empty value counts as absent, so an empty DISPLAY names no screen.
bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

bool StartFailureReport::CanShowDialog(const Environment& environment, const QStringList& arguments) {
    QString platform;
    // The argument wins over the variable; a "-platform" with nothing after it falls through to
    // the variable.
    const auto flag = arguments.indexOf(QStringLiteral("-platform"));
    if (flag >= 0 && flag + 1 < arguments.size()) {
        platform = arguments[flag + 1];
    } else if (const auto value = environment("QT_QPA_PLATFORM")) {
        platform = QString::fromStdString(*value);
    }
    // "offscreen:fontengine=freetype", "wayland;xcb": the plugin names before their options.
    QStringList plugins;
    for (const auto& choice : platform.split(';', Qt::SkipEmptyParts)) plugins << choice.section(':', 0, 0).trimmed();
    if (!plugins.isEmpty() && (plugins.front() == "offscreen" || plugins.front() == "minimal")) return false;
#if defined(Q_OS_LINUX)
    const bool windowSystem = plugins.isEmpty() || plugins.front() == "xcb" || plugins.front().startsWith("wayland");
    if (windowSystem) return IsSet(environment("DISPLAY")) || IsSet(environment("WAYLAND_DISPLAY"));
#endif
    return true;
}

void StartFailureReport::Show(int argc, char** argv, const std::string& message,
                              const std::function<std::string()>& logsDir) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    try {
        FileLoggerOptions options;
        // Called inside the try, so a folder that cannot be found is reported like a log that
        // cannot be written.
        options.Folder = logsDir();
        const Logger log(FileLogger::Create(std::move(options)), "Program");
        log.Error("{Message}", message);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tavlin: the log file could not be written either (%s).\n", error.what());
    }

    // Copied before QApplication is made, because its constructor removes the options it knows,
    // "-platform" among them, from argv.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!CanShowDialog(&FromProcess, arguments)) return;
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, "Tavlin", QString::fromStdString(message));
}

}  // namespace tavlin
