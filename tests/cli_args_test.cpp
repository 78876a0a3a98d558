// The command line's argument parsing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"

namespace {

using cli::Options;
using cli::ParseArgs;
using cli::ParseStatus;

// Checks command-line parsing by feeding argument lists to ParseArgs and comparing the status,
// options and error text it hands back. Rows of this type drive the first test: the status is
// compared for each row, and the option fields only when parsing ends in Run. A second, smaller
// table looks at the wording of BadUsage errors. Each row gets its own Options and error string,
// so rows share no state and their order does not matter.
struct ParseRow {
    const char* what;
    // Holds the arguments without the program name: {"a.imd"} alone must yield the one file
    // "a.imd".
    std::vector<std::string> args;
    ParseStatus status;
    // What the options must hold after a Run (checked only then).
    std::vector<std::string> files;
    // Null and "" differ here: null demands that hasName is false, while a string demands that it
    // is true and that the text matches. No Run row can use "", because an empty name ends in
    // EmptyName.
    const char* name;  // nullptr: no --name
    // Must not be null, since it is compared directly with a std::string. "" covers both no
    // --folder and an explicit "--folder="; the table does not tell the two apart.
    const char* folder;
    // Must not be null either. In a Run row "" can only mean that no --template was given, because
    // an empty one is refused.
    const char* templatePath;
    const char* output;  // nullptr: no -o
    bool force;
    // 0 means that no --codepage was given. It cannot be mistaken for a typed value, as
    // "--codepage=0" is BadUsage; 65536 is refused too.
    int codePage;
};

// Runs every row through the same checks, so a new case needs only a new row. What is checked
// depends on the status: BadUsage must also explain itself, Run must also match all option fields,
// and the other statuses are compared on their own.
TEST(ParseArgs, Table) {
    // Initialisers are matched to fields by position. Folder and template path are neighbours of
    // the same type, so swapping them still compiles; the "everything" row, with "F" and "t.xml",
    // shows which is which.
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
        // Adds the row's label to any failure below, which would otherwise show only a line shared
        // by all rows.
        SCOPED_TRACE(row.what);
        // Created anew for each row, so the defaults are tested as well and a value set by one row
        // cannot satisfy the next.
        Options options;
        std::string error;
        const ParseStatus status = ParseArgs(row.args, options, error);
        // Fatal on purpose: a wrong status ends the whole test, later rows included, because the
        // checks below pick their branch by this status.
        ASSERT_EQ(status, row.status);
        if (status == ParseStatus::BadUsage) {
            EXPECT_FALSE(error.empty());
        }
        // Rows that do not end in Run carry filler in their option fields. "options but no files"
        // passes --name N and --force, yet lists a null name and false, so comparing them would be
        // meaningless.
        if (status != ParseStatus::Run) continue;
        EXPECT_EQ(error, "");
        // Compares length, order and content, so duplicates count: b.imd, a.imd, b.imd must stay
        // three entries.
        EXPECT_EQ(options.files, row.files);
        // Fails both ways: when a given name is not flagged and when a flag appears without one.
        EXPECT_EQ(options.hasName, row.name != nullptr);
        // Guards the comparison below, as a std::string must not be compared with a null pointer.
        if (row.name) {
            EXPECT_EQ(options.name, row.name);
        }
        EXPECT_EQ(options.folder, row.folder);
        EXPECT_EQ(options.templatePath, row.templatePath);
        // "-" counts as an ordinary output value at this stage: the flag is set and the text stays
        // "-".
        EXPECT_EQ(options.hasOutput, row.output != nullptr);
        if (row.output) {
            EXPECT_EQ(options.output, row.output);
        }
        EXPECT_EQ(options.force, row.force);
        EXPECT_EQ(options.codePage, row.codePage);
    }
}

// Requires a BadUsage message to quote what was wrong, so that the user can find it among the
// arguments. Only a substring is sought, which leaves the rest of the wording free to change.
TEST(ParseArgs, ErrorNamesTheOption) {
    const struct {
        std::vector<std::string> args;
        // Usually the option as typed, but for a bad value it is the value: "--codepage sjis" must
        // mention "sjis".
        const char* mentioned;
    } rows[] = {
        {{"--nmae", "N", "a"}, "--nmae"},
        {{"-x", "a"}, "-x"},
        {{"a", "--template"}, "--template"},
        {{"--codepage", "sjis", "a"}, "sjis"},
    };
    for (const auto& row : rows) {
        Options options;
        // Starts empty for each row, so text from an earlier error cannot satisfy the search.
        std::string error;
        ASSERT_EQ(ParseArgs(row.args, options, error), ParseStatus::BadUsage);
        // find returns npos when the text is absent; the full message is then printed to show what
        // was said instead.
        EXPECT_NE(error.find(row.mentioned), std::string::npos) << error;
    }
}

}  // namespace
