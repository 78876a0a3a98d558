// The pieces of the load report (imd/load_report.cpp, and the command line's cli/report.cpp) that
// decide by themselves: how names are made safe to show. The lines themselves are checked on the
// real program (cli_test).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/report.h"
#include "expand_template.h"
#include "export/export.h"
#include "imd/imd_loader.h"
#include "test_util.h"

namespace {

TEST(ShownName, ConvertsAndEscapesControlCharacters) {
    const struct {
        std::string ansi;
        const char* shown;
        int codePage = 932;
    } rows[] = {
        {"Piano 1", "Piano 1"},
        {"\x83\x5C\x83\x8D", "ソロ"},  // the trail byte 0x5C is no backslash
        {"a\tb", "a\\x09b"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"\x1B[2J\x1B]0;t\x07", "\\x1B[2J\\x1B]0;t\\x07"},
        // C1 controls (CSI, OSC) act on a terminal too; U+00A0 and U+0100 are characters.
        {"a\xC2\x9B"
         "31m\xC2\x9D\xC2\x80\xC2\xA0\xC4\x80",
         "a\\x9B31m\\x9D\\x80\xC2\xA0\xC4\x80", 65001},
    };
    for (const auto& row : rows) EXPECT_EQ(ShownName(row.ansi, row.codePage), row.shown);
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
        ASSERT_TRUE(LoadImdFiles(paths, mapweld::TextOptions(), heard, &log)) << set[0];
        ASSERT_TRUE(LoadImdFiles(paths, mapweld::TextOptions(), unheard)) << set[0];
        EXPECT_EQ(ExpandTemplate(templateText, *heard), ExpandTemplate(templateText, *unheard))
            << set[0];
    }
}

// A converted file of many lines with characters the code page lacks: the first few are kept with
// their text and number, the rest only counted.
TEST(LinesLostOnReading, KeepsTheFirstLinesAndCountsTheRest) {
    std::string text = "\xEF\xBB\xBF";  // a UTF-8 byte-order mark
    for (int i = 1; i <= 25; ++i)
        text += "N" + std::to_string(i) + "=\xC3\xA9\xC3\xA9\r\nplain\r\n";
    const LostLines lost = LinesLostOnReading(text, true, 932, 20);
    EXPECT_EQ(lost.count, 25u);
    ASSERT_EQ(lost.first.size(), 20u);
    EXPECT_EQ(lost.first[0].number, 1u);
    EXPECT_EQ(lost.first[0].text, "N1=\xC3\xA9\xC3\xA9");
    EXPECT_EQ(lost.first[0].characters, U"\u00E9");
    EXPECT_EQ(lost.first[19].number, 39u);
    EXPECT_EQ(LinesLostOnReading(text, true, 932, 0).count, 25u);
    EXPECT_EQ(LinesLostOnReading(text, true, 65001, 20).count, 0u);
}

}  // namespace
