// Text: UTF-8 read as characters of Windows-1252's set, outside text that is not UTF-8 read as
// Windows-1252, fields never cut inside a character, and the JSON summary passing UTF-8 through.
#include "score/document.h"
#include "score/score.h"
#include "score/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Text, CharactersReadAsTheirWindows1252Codes)
{
    const struct {
        const char* text;
        std::vector<int> codes; // NextTextCode, one per character
    } cases[] = {
        { "Ab", { 'A', 'b' } },
        { "\xe2\x80\x99\xe2\x80\x98\xe2\x80\x9c\xe2\x80\x9d", { 0x92, 0x91, 0x93, 0x94 } }, // quotes
        { "\xe2\x80\x93\xe2\x80\x94\xe2\x80\xa6\xe2\x82\xac", { 0x96, 0x97, 0x85, 0x80 } }, // dashes, ellipsis, euro
        { "\xc3\xa9\xc3\xbf\xc2\xa0", { 0xE9, 0xFF, 0xA0 } }, // Latin-1
        { "\xe2\x86\x92\xf0\x9f\xa5\x81", { '?', '?' } }, // an arrow and a drum: outside the set
        { "\xe9t\xe9", { 0xE9, 't', 0xE9 } }, // not UTF-8: Windows-1252 bytes
        { "\xe2\x80", { 0xE2, 0x80 } }, // a sequence cut short: its bytes as Windows-1252
        { "\xc0\xaf", { 0xC0, 0xAF } }, // an overlong form is no UTF-8
        { "\x81", { '?' } }, // a byte Windows-1252 leaves undefined
        { "a\tb", { 'a', '\t', 'b' } },
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const char* p = c.text; *p;)
            got.push_back(NextTextCode(p));
        EXPECT_EQ(got, c.codes) << c.text;
    }
}

TEST(Text, OutsideTextAndFields)
{
    EXPECT_EQ(TextFromOutside("Mookie\x92s"), "Mookie\xe2\x80\x99s") << "Windows-1252 from an old tab";
    EXPECT_EQ(TextFromOutside("Mookie\xe2\x80\x99s"), "Mookie\xe2\x80\x99s") << "UTF-8 stays";
    EXPECT_EQ(ShowableText("a\xe2\x86\x92"
                           "b\xc3\xa9"),
        "a?b\xc3\xa9");

    // A 63-byte field takes whole characters only.
    std::string long_title(62, 'x');
    long_title += "\xc3\xa9"; // 64 bytes
    char field[64];
    CopyString(field, sizeof field, long_title.c_str());
    EXPECT_EQ(std::string(field), std::string(62, 'x'));
    EXPECT_EQ(FitUtf8("\xe2\x80\x99\xe2\x80\x99", 5), 3u);
    EXPECT_EQ(PreviousCharacterStart("a\xe2\x80\x99", 4), 1);
    EXPECT_EQ(PreviousCharacterStart("a\x99", 2), 1) << "a stray continuation byte is one character";
}

TEST(Text, TheDocumentSummaryPassesUtf8Through)
{
    Document doc;
    doc.settings = DocumentSettings {};
    CopyString(doc.settings.title, sizeof doc.settings.title, "Mookie\xe2\x80\x99s \"Last\"");
    CopyString(doc.settings.composer, sizeof doc.settings.composer, "caf\xe9"); // not UTF-8
    const std::string json = DocumentInfoJson(doc);
    EXPECT_NE(json.find("\"title\": \"Mookie\xe2\x80\x99s \\\"Last\\\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"composer\": \"caf\xc3\xa9\""), std::string::npos) << json;
}
