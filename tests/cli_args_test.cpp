// The command line's argument parsing and its default output file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"

namespace {

using cli::Options;
using cli::ParseArgs;
using cli::ParseStatus;

struct ParseRow {
    const char* what;
    std::vector<std::string> args;
    ParseStatus status;
    // What the options must hold after a Run (checked only then).
    std::vector<std::string> files;
    const char* name;  // nullptr: no --name
    const char* folder;
    const char* templatePath;
    const char* output;  // nullptr: no -o
    bool force;
    int codePage;
};

TEST(ParseArgs, Table) {
    const ParseRow rows[] = {
        // Files only, in the order given; defaults everywhere else.
        {"one file", {"a.imd"}, ParseStatus::Run, {"a.imd"}, nullptr, "", "", nullptr, false, 0},
        {"files keep their order",
         {"b.imd", "a.imd", "b.imd"},
         ParseStatus::Run,
         {"b.imd", "a.imd", "b.imd"},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        // Spellings of one option that must read the same.
        {"--name VALUE",
         {"--name", "Synth", "a"},
         ParseStatus::Run,
         {"a"},
         "Synth",
         "",
         "",
         nullptr,
         false,
         0},
        {"--name=VALUE",
         {"--name=Synth", "a"},
         ParseStatus::Run,
         {"a"},
         "Synth",
         "",
         "",
         nullptr,
         false,
         0},
        {"-o VALUE",
         {"-o", "x.xml", "a"},
         ParseStatus::Run,
         {"a"},
         nullptr,
         "",
         "",
         "x.xml",
         false,
         0},
        {"-oVALUE", {"-ox.xml", "a"}, ParseStatus::Run, {"a"}, nullptr, "", "", "x.xml", false, 0},
        {"--output=VALUE",
         {"--output=x.xml", "a"},
         ParseStatus::Run,
         {"a"},
         nullptr,
         "",
         "",
         "x.xml",
         false,
         0},
        // Values are taken as they are: blanks, '=', a leading dash, Shift-JIS-looking bytes.
        {"value with '=' and blanks",
         {"--name= a=b ", "a"},
         ParseStatus::Run,
         {"a"},
         " a=b ",
         "",
         "",
         nullptr,
         false,
         0},
        {"value that looks like an option",
         {"--folder", "--force", "a"},
         ParseStatus::Run,
         {"a"},
         nullptr,
         "--force",
         "",
         nullptr,
         false,
         0},
        {"empty folder is allowed",
         {"--folder=", "a"},
         ParseStatus::Run,
         {"a"},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"- is standard output",
         {"-o", "-", "a"},
         ParseStatus::Run,
         {"a"},
         nullptr,
         "",
         "",
         "-",
         false,
         0},
        {"everything",
         {"--force", "a", "--template", "t.xml", "--codepage", "1252", "--name", "N", "--folder",
          "F", "-o", "o.xml", "b"},
         ParseStatus::Run,
         {"a", "b"},
         "N",
         "F",
         "t.xml",
         "o.xml",
         true,
         1252},
        {"a later option replaces an earlier one",
         {"--name", "A", "--name", "B", "a"},
         ParseStatus::Run,
         {"a"},
         "B",
         "",
         "",
         nullptr,
         false,
         0},
        // File names that look like options.
        {"-- ends the options",
         {"--", "--name", "-o"},
         ParseStatus::Run,
         {"--name", "-o"},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"a lone dash is a file",
         {"-"},
         ParseStatus::Run,
         {"-"},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        // Help and version win over everything, mistakes included.
        {"--help", {"--help"}, ParseStatus::Help, {}, nullptr, "", "", nullptr, false, 0},
        {"-h with a bad option",
         {"--bogus", "-h"},
         ParseStatus::Help,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"--version without files",
         {"--version"},
         ParseStatus::Version,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        // Refusals.
        {"no files", {}, ParseStatus::NoFiles, {}, nullptr, "", "", nullptr, false, 0},
        {"options but no files",
         {"--name", "N", "--force"},
         ParseStatus::NoFiles,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"empty name",
         {"--name", "", "a"},
         ParseStatus::EmptyName,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"empty name with =",
         {"--name=", "a"},
         ParseStatus::EmptyName,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"unknown long option",
         {"--nmae", "N", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"unknown short option",
         {"-x", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"missing value at the end",
         {"a", "--name"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"value given to a flag",
         {"--force=yes", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"empty output",
         {"-o", "", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"empty template",
         {"--template=", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"code page not a number",
         {"--codepage", "sjis", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"code page 0",
         {"--codepage=0", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"code page too large",
         {"--codepage=65536", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"code page with a sign",
         {"--codepage=+932", "a"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"bad usage wins over no files",
         {"--bogus"},
         ParseStatus::BadUsage,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
        {"no files wins over the empty name",
         {"--name="},
         ParseStatus::NoFiles,
         {},
         nullptr,
         "",
         "",
         nullptr,
         false,
         0},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.what);
        Options options;
        std::string error;
        const ParseStatus status = ParseArgs(row.args, options, error);
        ASSERT_EQ(status, row.status);
        if (status == ParseStatus::BadUsage) {
            EXPECT_FALSE(error.empty());
        }
        if (status != ParseStatus::Run) continue;
        EXPECT_EQ(error, "");
        EXPECT_EQ(options.files, row.files);
        EXPECT_EQ(options.hasName, row.name != nullptr);
        if (row.name) {
            EXPECT_EQ(options.name, row.name);
        }
        EXPECT_EQ(options.folder, row.folder);
        EXPECT_EQ(options.templatePath, row.templatePath);
        EXPECT_EQ(options.hasOutput, row.output != nullptr);
        if (row.output) {
            EXPECT_EQ(options.output, row.output);
        }
        EXPECT_EQ(options.force, row.force);
        EXPECT_EQ(options.codePage, row.codePage);
    }
}

TEST(ParseArgs, ErrorNamesTheOption) {
    const struct {
        std::vector<std::string> args;
        const char* mentioned;
    } rows[] = {
        {{"--nmae", "N", "a"}, "--nmae"},
        {{"-x", "a"}, "-x"},
        {{"a", "--template"}, "--template"},
        {{"--codepage", "sjis", "a"}, "sjis"},
    };
    for (const auto& row : rows) {
        Options options;
        std::string error;
        ASSERT_EQ(ParseArgs(row.args, options, error), ParseStatus::BadUsage);
        EXPECT_NE(error.find(row.mentioned), std::string::npos) << error;
    }
}

TEST(DefaultOutputName, Table) {
    const struct {
        const char* what;
        std::string name;
        int codePage;
        std::string expected;
    } rows[] = {
        {"plain name", "Sample Synth", 932, "Sample Synth.xml"},
        // One row per byte that cannot stand in a file name.
        {"backslash", "a\\b", 932, "a_b.xml"},
        {"slash", "a/b", 932, "a_b.xml"},
        {"colon", "a:b", 932, "a_b.xml"},
        {"star", "a*b", 932, "a_b.xml"},
        {"question mark", "a?b", 932, "a_b.xml"},
        {"double quote", "a\"b", 932, "a_b.xml"},
        {"less than", "a<b", 932, "a_b.xml"},
        {"greater than", "a>b", 932, "a_b.xml"},
        {"bar", "a|b", 932, "a_b.xml"},
        {"tab and control bytes",
         std::string("a\tb\x01"
                     "c\x1F",
                     6),
         932, "a_b_c_.xml"},
        {"NUL byte", std::string("a\0b", 3), 932, "a_b.xml"},
        {"path climbing", "../../etc/x", 932, ".._.._etc_x.xml"},
        // Names of folders would make hidden files "..xml" and "...xml".
        {"dot", ".", 932, "_.xml"},
        {"two dots", "..", 932, "__.xml"},
        {"three dots, a name like any other", "...", 932, "....xml"},
        // Shift-JIS characters whose trail byte is \ or | stay whole: ソ 表 能 ポ.
        {"trail byte 0x5C", "\x83\x5C\x95\x5C\x94\x5C", 932, "\x83\x5C\x95\x5C\x94\x5C.xml"},
        {"trail byte 0x7C", "\x83\x7C\x83\x76", 932, "\x83\x7C\x83\x76.xml"},
        {"double-byte then a real backslash", "\x83\x5C\\", 932, "\x83\x5C_.xml"},
        {"lead byte cut off at the end", "a\x83", 932, "a\x83.xml"},
        // In a single-byte code page the same bytes are two characters.
        {"code page 1252", "\x83\x5C", 1252, "\x83_.xml"},
        // Names Windows keeps for devices.
        {"CON", "CON", 932, "CON_.xml"},
        {"nul in lower case", "nul", 932, "nul_.xml"},
        {"COM1", "COM1", 932, "COM1_.xml"},
        {"LPT9 with an extension", "LPT9.v2", 932, "LPT9_.v2.xml"},
        {"AUX with blanks before the dot", "AUX .x", 932, "AUX _.x.xml"},
        {"COM0 is not a device", "COM0", 932, "COM0.xml"},
        {"CONSOLE is not a device", "CONSOLE", 932, "CONSOLE.xml"},
        {"the console's input, any case", "conin$.x", 932, "conin$_.x.xml"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cli::DefaultOutputName(row.name, row.codePage), row.expected) << row.what;
    }
}

}  // namespace
