// Escaping, line assembly and the map lists, byte for byte.
#include <gtest/gtest.h>

#include "export/map_list_xml.h"
#include "export/xml_text.h"

namespace {

// Lines written as "tabs: text", joined with CR LF, as the worked examples are given.
std::string Lines(std::initializer_list<std::pair<int, const char*>> lines) {
    std::string out;
    // {3, "</PC>"} becomes three tabs, the text and CR LF. The last line gets its line end too,
    // and an empty list gives an empty string. The tab count must not be negative, as the cast
    // would make it huge.
    for (const auto& [tabs, text] : lines)
        out += std::string(static_cast<size_t>(tabs), '\t') + text + "\r\n";
    return out;
}

// Four characters are replaced; apostrophes and tabs pass through. Text that already looks escaped
// is escaped again, so "&amp;" gains a second "amp;": callers must pass raw names, once.
TEST(EscapeXml, Table) {
    struct Row {
        std::string in;
        std::string out;
    } rows[] = {
        {"", ""},
        {"Plain name 1", "Plain name 1"},
        {"<>&\"", "&lt;&gt;&amp;&quot;"},
        {"&amp;", "&amp;amp;"},
        {"it's\ttabbed", "it's\ttabbed"},
        {"A & B", "A &amp; B"},
        // Shift-JIS trail bytes 5C and 7C stay as they are (ソ, 表, 倹).
        {"\x83\x5C\x95\x5C\x8C\x7C", "\x83\x5C\x95\x5C\x8C\x7C"},
    };
    for (const Row& row : rows) EXPECT_EQ(EscapeXml(row.in), row.out) << row.in;
}

TEST(AppendXmlLine, IndentFormatAndLineEnd) {
    // Starting from "x" shows that the line is appended and what the string held is kept.
    std::string out = "x";
    AppendXmlLine(out, 3, "</PC>");
    EXPECT_EQ(out, "x\t\t\t</PC>\r\n");

    struct Row {
        int indent;
        std::string expected;
    } rows[] = {{0, "<a />\r\n"}, {-2, "<a />\r\n"}, {1, "\t<a />\r\n"}};
    // A negative indent counts as none: -2 gives the same line as 0.
    for (const Row& row : rows) {
        std::string line;
        AppendXmlLine(line, row.indent, "<a />");
        EXPECT_EQ(line, row.expected) << row.indent;
    }

    // An empty text still yields its tabs and line end rather than no line.
    std::string empty;
    AppendXmlLine(empty, 2, "%s", "");
    EXPECT_EQ(empty, "\t\t\r\n");

    // Values are never read as formats.
    std::string literal;
    AppendXmlLine(literal, 0, "<Map Name=\"%s\" PC=\"%d\">", "%s %d %n", 7);
    EXPECT_EQ(literal, "<Map Name=\"%s %d %n\" PC=\"7\">\r\n");

    // Other printf conversions still follow printf.
    std::string other;
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so reading it as signed
    // would print a negative number.
    AppendXmlLine(other, 0, "%03d|%x|%5s|%u%%", 7, 255u, "ab", 4000000000u);
    EXPECT_EQ(other, "007|ff|   ab|4000000000%\r\n");

    // A line far longer than any buffer comes out whole.
    const std::string longName(100000, 'n');
    std::string large;
    AppendXmlLine(large, 1, "[%s]", longName.c_str());
    // One tab, two brackets, 100000 letters and CR LF: 100005 bytes, none cut.
    EXPECT_EQ(large, "\t[" + longName + "]\r\n");
}

// The numbers given to AddBank are MSB, LSB and program. 255 leaves its attribute out, so (8, 255)
// writes only MSB="8", while 0 is a real value and is written. Programs count from 0 but are
// written from 1: 24 becomes PC="25". Banks of one program share a PC element, named after the
// first of them.
TEST(BuildMapListXml, InstrumentWorkedExample) {
    CInstMaps maps;
    maps.AddBank("Main", 0, 0, 0, "Grand");
    maps.AddBank("Main", 8, 255, 0, "Grand Wide");
    maps.AddBank("Main", 255, 255, 24, "Nylon Guitar");
    EXPECT_EQ(BuildMapListXml(maps, false),
              Lines({{2, "<Map Name=\"Main\">"},
                     {3, "<PC Name=\"Grand\" PC=\"1\">"},
                     {4, "<Bank Name=\"Grand\" LSB=\"0\" MSB=\"0\" />"},
                     {4, "<Bank Name=\"Grand Wide\" MSB=\"8\" />"},
                     {3, "</PC>"},
                     {3, "<PC Name=\"Nylon Guitar\" PC=\"25\">"},
                     {4, "<Bank Name=\"Nylon Guitar\" />"},
                     {3, "</PC>"},
                     {2, "</Map>"}}));
}

TEST(BuildMapListXml, DrumWorkedExample) {
    CInstMaps maps;
    // Names go in raw and are escaped only in the output, so the bank and the kit are both given a
    // plain "&".
    CBank* bank = maps.AddBank("Drums", 255, 0, 0, "Kit A & B");
    CDrumKit* kit = maps.AddKit("Kit A & B");
    maps.SetTone(kit, 36, "Kick");
    maps.SetTone(kit, 38, "Snare");
    CInstMaps::UseKit(bank, kit);
    // Key numbers, unlike programs, are written as they are: 36 stays Key="36". A bank with tones
    // has a closing tag instead of closing itself.
    EXPECT_EQ(BuildMapListXml(maps, true), Lines({{2, "<Map Name=\"Drums\">"},
                                                  {3, "<PC Name=\"Kit A &amp; B\" PC=\"1\">"},
                                                  {4, "<Bank Name=\"Kit A &amp; B\" LSB=\"0\">"},
                                                  {5, "<Tone Name=\"Kick\" Key=\"36\" />"},
                                                  {5, "<Tone Name=\"Snare\" Key=\"38\" />"},
                                                  {4, "</Bank>"},
                                                  {3, "</PC>"},
                                                  {2, "</Map>"}}));
}

TEST(BuildMapListXml, EmptyCollectionAndEmptyMap) {
    CInstMaps maps;
    EXPECT_EQ(BuildMapListXml(maps, true), "");
    // GetMap alone is enough to make the map exist. Without banks it is still written as an
    // opening and a closing tag.
    maps.GetMap("Nothing");
    EXPECT_EQ(BuildMapListXml(maps, false), Lines({{2, "<Map Name=\"Nothing\">"}, {2, "</Map>"}}));
}

// Takes the values at the edges: 254 is still written where 255 is left out, program 127 becomes
// PC="128", and keys 0 and 127 stay unshifted. Map and tone names with quotes and angle brackets
// check the escaping inside attributes.
TEST(BuildMapListXml, EdgeSlotsKeysAndPerBankForm) {
    CInstMaps maps;
    CBank* first = maps.AddBank("K<\"x\">", 254, 254, 127, "With keys");
    CDrumKit* kit = maps.AddKit("With keys");
    maps.SetTone(kit, 0, "Zero");
    maps.SetTone(kit, 127, "Last & \"quoted\"");
    CInstMaps::UseKit(first, kit);
    // Same map name and program as the first bank, so it joins that PC element, which keeps the
    // name "With keys". It has no kit and closes itself even when tones are asked for.
    maps.AddBank("K<\"x\">", 255, 255, 127, "No keys");
    const std::string withTones = BuildMapListXml(maps, true);
    EXPECT_EQ(withTones, Lines({{2, "<Map Name=\"K&lt;&quot;x&quot;&gt;\">"},
                                {3, "<PC Name=\"With keys\" PC=\"128\">"},
                                {4, "<Bank Name=\"With keys\" LSB=\"254\" MSB=\"254\">"},
                                {5, "<Tone Name=\"Zero\" Key=\"0\" />"},
                                {5, "<Tone Name=\"Last &amp; &quot;quoted&quot;\" Key=\"127\" />"},
                                {4, "</Bank>"},
                                {4, "<Bank Name=\"No keys\" />"},
                                {3, "</PC>"},
                                {2, "</Map>"}}));
    // Without tones the same bank is self-closing and its key names are left out.
    EXPECT_EQ(BuildMapListXml(maps, false),
              Lines({{2, "<Map Name=\"K&lt;&quot;x&quot;&gt;\">"},
                     {3, "<PC Name=\"With keys\" PC=\"128\">"},
                     {4, "<Bank Name=\"With keys\" LSB=\"254\" MSB=\"254\" />"},
                     {4, "<Bank Name=\"No keys\" />"},
                     {3, "</PC>"},
                     {2, "</Map>"}}));
}

}  // namespace
