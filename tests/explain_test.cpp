// The pieces of the command line's load report that decide by themselves: which files look like
// UTF-8 written without a byte-order mark, and how names are made safe to show. The lines
// themselves are checked on the real program (cli_test).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/report.h"
#include "export/Export.h"
#include "imd/ImdLoader.h"
#include "test_util.h"

namespace {

TEST(Utf8WithoutMark, Table) {
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } rows[] = {
        // UTF-8 that Velmar would show garbled.
        {"kana", "[IMD]\r\nName=\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E\r\n", true},
        {"two-byte letters", "Name=Caf\xC3\xA9\n", true},
        {"four-byte character at the very end", "Name=\xF0\x9F\x8E\xB9", true},
        // Not UTF-8, or nothing that would change.
        {"ASCII only", "[IMD]\r\nName=Sample\r\n", false},
        {"empty", "", false},
        {"UTF-8 with its mark, converted on reading", "\xEF\xBB\xBFName=\xE3\x83\x94\n", false},
        {"UTF-16LE with its mark", std::string("\xFF\xFEN\0", 4), false},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0N", 4), false},
        {"Shift-JIS ソフト", "Name=\x83\x5C\x83\x74\x83\x67\n", false},
        {"Latin-1 é", "Name=Caf\xE9\n", false},
        {"a sequence cut off at the end", "Name=\xE3\x83", false},
        {"a lone continuation byte", "Name=\xE3\x83\x94\x94\n", false},
        {"overlong form of '/'", "Name=\xC0\xAF\n", false},
        {"overlong three-byte form", "Name=\xE0\x80\xAF\n", false},
        {"a surrogate", "Name=\xED\xA0\x80\n", false},
        {"beyond U+10FFFF", "Name=\xF4\x90\x80\x80\n", false},
        {"UTF-8 with one Shift-JIS byte further on", "Name=\xE3\x83\x94\n1=\x83\x5C\n", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cli::LooksLikeUtf8WithoutMark(row.bytes), row.utf8) << row.what;
    }
}

// The Shift-JIS examples are what real imd files look like: they must never be taken for UTF-8.
TEST(Utf8WithoutMark, NotOnTheShiftJisExamples) {
    for (const char* name : {"examples/ja/instruments.imd", "examples/ja/drums.imd"}) {
        const std::string bytes = testutil::ReadBytes(testutil::SourceFile(name));
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_FALSE(cli::LooksLikeUtf8WithoutMark(bytes)) << name;
    }
}

TEST(ShownName, ConvertsAndEscapesControlCharacters) {
    const struct {
        std::string ansi;
        const char* shown;
    } rows[] = {
        {"Piano 1", "Piano 1"},
        {"\x83\x5C\x83\x8D", "ソロ"},  // the trail byte 0x5C is no backslash
        {"a\tb", "a\\x09b"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
    };
    for (const auto& row : rows) EXPECT_EQ(cli::ShownName(row.ansi, 932), row.shown);
}

// The command line always listens to the load: listening must not change what is loaded.
TEST(LoadObserver, ChangesNothingInTheLoad) {
    const std::string templateText = testutil::ReadBytes(testutil::SourceFile("res/template.xml"));
    ASSERT_FALSE(templateText.empty());
    const std::vector<std::vector<std::string>> sets = {
        {"tests/fixtures/explain/every-reason.imd"},
        {"examples/sample-synth.imd"},
        {"examples/ja/instruments.imd", "examples/ja/drums.imd"},
    };
    for (const auto& set : sets) {
        std::vector<std::string> paths;
        for (const std::string& name : set) paths.push_back(testutil::SourceFile(name));
        std::unique_ptr<CModuleDef> heard;
        std::unique_ptr<CModuleDef> unheard;
        cli::CLoadLog log;
        ASSERT_TRUE(LoadImdFiles(paths, heard, &log)) << set[0];
        ASSERT_TRUE(LoadImdFiles(paths, unheard)) << set[0];
        EXPECT_EQ(ExpandTemplate(templateText, *heard), ExpandTemplate(templateText, *unheard))
            << set[0];
    }
}

}  // namespace
