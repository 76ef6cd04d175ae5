// The line splitter and the exception-log file helpers.
#include "workbench/myfunc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "workbench/exception.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using text::WideString;

namespace {

// The splitter as first written: cut the remaining text after each piece.
// Quadratic, but plainly right; the oracle for the linear one.
std::vector<WideString> LiteralSplit(WideString rest, WideString delimiter) {
    if (delimiter == u"0") delimiter = u"\r\n";
    std::vector<WideString> entries;
    size_t found;
    while (!delimiter.empty() && (found = rest.find(delimiter)) != WideString::npos) {
        const size_t p = found + 1;  // 1-based position
        WideString piece = rest.substr(0, p - 1);
        rest.erase(0, p);
        if (!piece.empty()) entries.push_back(piece);
    }
    if (!rest.empty() && rest != u"\n" && rest != u"\n\r") entries.push_back(rest);
    return entries;
}

std::vector<WideString> Split(text::WideView content, text::WideView delimiter = u"0") {
    TStringList list;
    StrToList(&list, content, delimiter);
    return {list.Items().begin(), list.Items().end()};
}

// Runs the test body in a fresh current folder, where exceptions.log goes.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(previous_); }

    TempDir dir;

private:
    fs::path previous_;
};

using Entries = std::vector<WideString>;

TEST(StrToList, SplitsAtCrLfKeepingTheLineFeed) {
    const struct {
        WideString text;
        Entries entries;
    } cases[] = {
        {u"", {}},
        {u"A", {u"A"}},
        {u"A\nB\rC", {u"A\nB\rC"}},
        {u"A\r\nB", {u"A", u"\nB"}},
        {u"\r\n", {}},
        {u"\r\nA", {u"\nA"}},
        {u"A\r\n", {u"A"}},
        {u"A\r\n\r\nB", {u"A", u"\n", u"\nB"}},
        {u"A\r\n\r", {u"A"}},  // the last piece is a line feed and a carriage return
        {u"A\r\n\rB", {u"A", u"\n\rB"}},
        {u"\n", {}},
        {u"\r", {u"\r"}},
        {u"A\r\r\nB", {u"A\r", u"\nB"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text), c.entries) << text::ToUtf8(c.text);
    }
}

TEST(StrToList, DelimitersOtherThanTheCrLfShorthand) {
    EXPECT_EQ(Split(u"A\r\nB", u"\r\n"), (Entries{u"A", u"\nB"}));
    EXPECT_EQ(Split(u"A0B", u"0"), (Entries{u"A0B"}));  // "0" always means CR LF
    EXPECT_EQ(Split(u"A\r\nB", u""), (Entries{u"A\r\nB"}));
    EXPECT_EQ(Split(u"xAAAy", u"AA"), (Entries{u"x", u"Ay"}));
}

TEST(StrToList, EmptiesTheListFirst) {
    TStringList list;
    list.Add(u"old");
    StrToList(&list, u"new", u"0");
    EXPECT_EQ(Entries(list.Items().begin(), list.Items().end()), Entries{u"new"});
}

TEST(StrToList, MatchesTheLiteralAlgorithmOnRandomTexts) {
    const WideString pieces[] = {u"A", u"B", u"\r", u"\n", u"\r\n"};
    const WideString delimiters[] = {u"0", u"\r\n", u"A", u"AB", u"AA", u"\n\r", u""};
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        WideString sample;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) sample += pieces[random() % 5];
        const WideString& delimiter = delimiters[round % 7];
        ASSERT_EQ(Split(sample, delimiter), LiteralSplit(sample, delimiter))
            << "text " << text::ToUtf8(sample) << " delimiter " << text::ToUtf8(delimiter);
    }
}

// A list that fails on its n-th Add, with the framework's exception, as
// memory running out does, or with a foreign one.
enum class Failure { Framework, OutOfMemory, Foreign };

class FailingList : public TStringList {
public:
    FailingList(int goodAdds, Failure failure) : left_(goodAdds), failure_(failure) {}

protected:
    void DoAdd(text::WideView entry) override {
        if (left_-- == 0) {
            switch (failure_) {
                case Failure::Framework:
                    throw Exception(u"list full \u0417");
                case Failure::OutOfMemory:
                    throw std::bad_alloc();
                case Failure::Foreign:
                    throw std::runtime_error("not ours");
            }
        }
        TStringList::DoAdd(entry);
    }

private:
    int left_;
    Failure failure_;
};

using StrToListErrors = InTempDir;

TEST_F(StrToListErrors, TheFrameworksExceptionsFromTheListAreLoggedAndSwallowed) {
    const struct {
        Failure failure;
        std::string logged;
    } cases[] = {
        {Failure::Framework, "StrToList(): list full \xD0\x97"},
        {Failure::OutOfMemory, "StrToList(): Out of memory"},
    };
    for (const auto& c : cases) {
        WriteFile("exceptions.log", "earlier line\r\n");
        FailingList list(2, c.failure);
        StrToList(&list, u"A\r\nB\r\nC\r\nD", u"0");
        EXPECT_EQ(Entries(list.Items().begin(), list.Items().end()), (Entries{u"A", u"\nB"}));

        const std::string log = ReadFile("exceptions.log");
        ASSERT_EQ(log.rfind("earlier line\r\n[", 0), 0u) << log;
        EXPECT_TRUE(log.ends_with("] : " + c.logged + "\r\n")) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    }
}

TEST_F(StrToListErrors, OtherExceptionsReachTheCaller) {
    FailingList list(0, Failure::Foreign);
    EXPECT_THROW(StrToList(&list, u"A", u"0"), std::runtime_error);
    EXPECT_FALSE(fs::exists("exceptions.log"));
}

TEST_F(StrToListErrors, ALogThatCannotBeWrittenRaisesToTheCaller) {
    fs::create_directory("exceptions.log");
    FailingList list(0, Failure::Framework);
    EXPECT_THROW(StrToList(&list, u"A", u"0"), Exception);
}

using LogFiles = InTempDir;

TEST_F(LogFiles, WriteLogLineFormatInTheCLocale) {
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    WriteLog(u"exceptions.log", u"first");
    WriteLog(u"exceptions.log", u"\u0417\u0430\u043b");
    if (saved) {
        setenv("LC_ALL", before.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    // %x is mm/dd/yy and %X is HH:MM:SS in the C locale.
    const std::regex line(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\] : first\r\n)"
                          R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\] : \xD0\x97\xD0\xB0\xD0\xBB\r\n)");
    const std::string log = ReadFile("exceptions.log");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST_F(LogFiles, AppendCreatesThenAppendsUtf8WithoutMark) {
    AppendTextToFile(u"log.txt", u"\u0417a");
    EXPECT_EQ(ReadFile("log.txt"),
              "\xD0\x97"
              "a");
    WriteFile("other.txt", std::string("\xEF\xBB\xBFold\0bytes", 12));
    AppendTextToFile(u"other.txt", u"+\U0001F600");
    EXPECT_EQ(ReadFile("other.txt"),
              std::string("\xEF\xBB\xBFold\0bytes", 12) + "+\xF0\x9F\x98\x80");
}

TEST_F(LogFiles, SaveReplacesTheFile) {
    WriteFile("log.txt", "a much longer earlier content");
    SaveTextToFile(u"log.txt", u"new");
    EXPECT_EQ(ReadFile("log.txt"), "new");
}

TEST_F(LogFiles, AFileThatCannotBeOpenedRaisesAnException) {
    for (const auto helper : {&AppendTextToFile, &SaveTextToFile}) {
        try {
            helper(u"missing/log.txt", u"x");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_NE(error.ToString().find(u"missing/log.txt"), WideString::npos);
        }
    }
    fs::create_directory("folder");
    EXPECT_THROW(AppendTextToFile(u"folder", u"x"), Exception);
}

// A device that takes no byte: the write fails, and is not reported as done.
TEST_F(LogFiles, AFileThatCannotBeWrittenRaisesAnException) {
    for (const auto helper : {&AppendTextToFile, &SaveTextToFile}) {
        try {
            helper(u"/dev/full", u"x");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.ToString(), u"Cannot write file \"/dev/full\"");
        }
    }
}

}  // namespace
