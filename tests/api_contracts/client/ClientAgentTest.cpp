/*
 * Covers how a client describes itself to the server: the agent text built from version, system
 * and architecture, and the helpers that derive the first two. The last test joins them by
 * building the agent for the running machine and comparing it with what uname reports.
 */
#include "api_contracts/client/ClientAgent.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace tavlin {
namespace {

TEST(ClientAgentTest, TextFormIsTheUserAgent) {
    EXPECT_EQ(ClientAgent("1.4.2", "macOS 14.5", "Intel").ToString(), "Tavlin/1.4.2 (macOS 14.5; Intel)");
    // A missing part leaves its place empty while the punctuation stays, so the text keeps its
    // shape.
    EXPECT_EQ(ClientAgent(std::nullopt, "macOS 14.5", std::nullopt).ToString(), "Tavlin/ (macOS 14.5; )");
    EXPECT_EQ(ClientAgent("1.4.2", "macOS 14.5", "Intel"), ClientAgent("1.4.2", "macOS 14.5", "Intel"));
    EXPECT_NE(ClientAgent("1.4.2", "macOS 14.5", "Intel"), ClientAgent("1.4.2", "macOS 14.5", std::nullopt));
    // Equal agents have to hash alike, or unordered containers could not find them.
    EXPECT_EQ(std::hash<ClientAgent>{}(ClientAgent("1", "2", "3")),
              std::hash<ClientAgent>{}(ClientAgent("1", "2", "3")));
}

TEST(ClientAgentTest, VersionIsCutBeforeBuildMetadataAndDefaultsToZeros) {
    EXPECT_EQ(ClientAgent::VersionFromInformational("1.4.2+abc"), "1.4.2");
    // Only the part from "+" on is cut; the pre-release tag stays.
    EXPECT_EQ(ClientAgent::VersionFromInformational("1.4.2-rc.1+abc.def"), "1.4.2-rc.1");
    EXPECT_EQ(ClientAgent::VersionFromInformational("1.4.2"), "1.4.2");
    EXPECT_EQ(ClientAgent::VersionFromInformational(std::nullopt), "0.0.0");
    EXPECT_EQ(ClientAgent::VersionFromInformational(""), "0.0.0");
}

TEST(ClientAgentTest, SystemIsNamedWithTwoOrThreeNumbersOfItsVersion) {
    EXPECT_EQ(ClientAgent::OsDescription("macOS", "14.5"), "macOS 14.5");
    EXPECT_EQ(ClientAgent::OsDescription("macOS", "14.5.1"), "macOS 14.5.1");
    // The release text is read up to its third number, so "-18-amd64" here and ".9.3" below are
    // dropped.
    EXPECT_EQ(ClientAgent::OsDescription("Linux", "6.1.0-18-amd64"), "Linux 6.1.0");
    EXPECT_EQ(ClientAgent::OsDescription("Linux", "6.1.0.9.3"), "Linux 6.1.0");
    EXPECT_EQ(ClientAgent::OsDescription("Linux", ""), "Linux");
}

TEST(ClientAgentTest, ThisMachinesAgentNamesTheRunningSystem) {
    const ClientAgent agent = ClientAgent::ForThisMachine("1.4.2+abc");
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(agent.Version(), "1.4.2");
    EXPECT_EQ(agent.Arch(), "Intel");
#if defined(__APPLE__)
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(agent.Os()->rfind("macOS ", 0), 0u);
#else
    EXPECT_EQ(agent.Os(), ClientAgent::OsDescription(names.sysname, names.release));
#endif
    EXPECT_EQ(agent.ToString(), "Tavlin/1.4.2 (" + *agent.Os() + "; Intel)");
}

}  // namespace
}  // namespace tavlin
