#include "password/password_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "profile/profile.h"
#include "settings/settings.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

std::string Bytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (const int code : codes) {
        bytes.push_back(static_cast<char>(code));
    }
    return bytes;
}

TEST(EncodePasswordTest, MatchesWorkedExamples) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"a", Bytes({106})},  // forward pass only
        {"abc", Bytes({107, 105, 67})},
        // n = 2: the last position's 42 step lands on 0 and keeps "*"; the first position's
        // index key is 0.
        {"ab", Bytes({65, 42})},
        // É is 201: 201 ^ 1 = 200, 200 ^ 42 = 226. A sign-extended byte would go astray here.
        {"\xC9", Bytes({226})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodePassword(c.text), c.encoded) << c.text;
    }
}

TEST(EncodePasswordTest, LetterCaseDoesNotMatter) {
    const struct {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"abc", "ABC"},
        {"abc", "Abc"},
        {"abc", "aBC"},
        {"\xE9t\xE9", "\xC9T\xC9"},                // été
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // šœžÿ
    };
    for (const auto& pair : pairs) {
        EXPECT_EQ(EncodePassword(pair.lower), EncodePassword(pair.upper)) << pair.upper;
    }
}

TEST(EncodePasswordTest, KeepsLength) {
    // 300 goes past the longest password a field takes: the keys then exceed 8 bits.
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{2}, MaxPasswordLength, std::size_t{300}}) {
        std::string text;
        for (std::size_t index = 0; index < length; ++index) {
            text.push_back(static_cast<char>("a\xE9Z=\x91 "[index % 6]));
        }
        EXPECT_EQ(EncodePassword(text).size(), length);
    }
}

// Results at both sides of every edge of the excluded set.
TEST(EncodeStepTest, KeepsCodeWhenResultIsExcluded) {
    const struct {
        int result;
        bool excluded;
    } cases[] = {
        {0, true},    {32, true},   {33, false}, {60, false},  {61, true},
        {62, false},  {90, false},  {91, true},  {92, false},  {93, true},
        {94, false},  {126, false}, {127, true}, {144, true},  {145, false},
        {146, false}, {147, true},  {159, true}, {160, false}, {255, false},
    };
    for (const std::uint8_t code : {std::uint8_t{'A'}, std::uint8_t{0xE9}}) {
        for (const auto& c : cases) {
            const std::size_t key = code ^ static_cast<std::size_t>(c.result);
            EXPECT_EQ(EncodeStep(key, code), c.excluded ? code : c.result)
                << "code " << int{code} << " result " << c.result;
        }
    }
}

TEST(EncodeStepTest, KeyAboveEightBitsStillGivesAByte) {
    // 65 ^ 257 = 320, not excluded, kept to its low byte 64.
    EXPECT_EQ(EncodeStep(257, 65), 64);
    // 65 ^ 353 = 288 is looked at before it is cut: not excluded, so its low byte 32 comes out
    // although 32 itself would have been excluded.
    EXPECT_EQ(EncodeStep(353, 65), 32);
}

class PasswordStoreTest : public testing::Test {
  protected:
    // The stored bytes of the Password line, read straight from the file the profile
    // functions use (a fresh directory gets it under the name "Control.Ini").
    std::string StoredLine() const {
        const std::string file = dir_.Read(
            std::filesystem::path(platform::ProfilePath(PasswordFile)).filename().string());
        const std::string prefix = "Password=";
        const std::size_t start = file.find(prefix);
        if (start == std::string::npos) {
            return "<no Password line>";
        }
        const std::size_t end = file.find_first_of("\r\n", start);
        return file.substr(start + prefix.size(), end - start - prefix.size());
    }

    test::TempWindowsDir dir_;
};

TEST_F(PasswordStoreTest, MissingEntryReadsEmpty) {
    EXPECT_EQ(ReadStoredPassword(), "");
    dir_.Write("control.ini", "[ScreenSaver]\nPWProtected=1\n");
    EXPECT_EQ(ReadStoredPassword(), "");
    // No password set: only the empty input matches.
    EXPECT_EQ(EncodePassword(""), ReadStoredPassword());
}

TEST_F(PasswordStoreTest, FindsLowerCaseControlIni) {
    dir_.Write("control.ini", "[screensaver]\npassword=kiC\n");
    EXPECT_EQ(ReadStoredPassword(), "kiC");
    EXPECT_EQ(EncodePassword("aBc"), ReadStoredPassword());

    WriteStoredPassword(EncodePassword("a"));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Control.Ini")));
    EXPECT_EQ(ReadStoredPassword(), "j");
}

TEST_F(PasswordStoreTest, StoringAPasswordLeavesTheFileToItsOwnerAlone) {
    dir_.Write("control.ini", "[Screen Saver.Kest's]\nSpeed=7\n");
    ::chmod(dir_.File("control.ini").c_str(), 0644);
    WriteStoredPassword(EncodePassword("abc"));
    struct stat info {};
    ASSERT_EQ(::stat(dir_.File("control.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadStoredPassword(), "kiC");
}

TEST_F(PasswordStoreTest, StoresEncodedBytesAndKeepsOtherSection) {
    dir_.Write("control.ini", "[Screen Saver.Kest's]\nSpeed=7\nPWProtected=1\n");
    const std::string encoded = EncodePassword("P\xE4ssw\xF6rd\x80");  // Pässwörd€
    ASSERT_TRUE(std::any_of(encoded.begin(), encoded.end(),
                            [](char code) { return static_cast<unsigned char>(code) > 127; }));

    WriteStoredPassword(encoded);

    EXPECT_EQ(StoredLine(), encoded);
    EXPECT_EQ(ReadStoredPassword(), encoded);
    EXPECT_EQ(ReadSetting(SettingsSection, "Speed", SettingsFile), "7");
    EXPECT_EQ(ReadSetting(SettingsSection, "PWProtected", SettingsFile), "1");
}

TEST_F(PasswordStoreTest, AnEncodingBetweenQuotesComesBackWhole) {
    // "axix" encodes to 'Lz': quotes are codes like any other, so the stored entry starts and
    // ends with one and must not lose them when read, as setting values do.
    const std::string encoded = EncodePassword("axix");
    ASSERT_EQ(encoded, "'Lz'");
    WriteStoredPassword(encoded);
    EXPECT_EQ(StoredLine(), encoded);
    EXPECT_EQ(ReadStoredPassword(), encoded);
    EXPECT_EQ(EncodePassword("AXIX"), ReadStoredPassword());
    WriteSetting(SettingsSection, key::Picture, "\"quoted\"", SettingsFile);
    EXPECT_EQ(ReadSetting(SettingsSection, key::Picture, SettingsFile), "quoted");
}

TEST_F(PasswordStoreTest, EmptyValueKeepsKey) {
    WriteStoredPassword(EncodePassword("abc"));
    WriteStoredPassword(EncodePassword(""));
    EXPECT_EQ(StoredLine(), "");
    EXPECT_EQ(ReadStoredPassword(), "");
}

TEST_F(PasswordStoreTest, LongEntryReadsBackCut) {
    const std::string encoded = EncodePassword(std::string(300, 'x'));
    WriteStoredPassword(encoded);
    EXPECT_EQ(StoredLine(), encoded);
    EXPECT_EQ(ReadStoredPassword(), encoded.substr(0, MaxPasswordLength));
}

}  // namespace
}  // namespace kestsss
