#include "app/commandline.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct Row
{
    const char *name;
    QStringList arguments; // after the program's name
    CommandLine::Action action;
    QString file;          // relative to the working folder
    QStringList ignored;
};

class ParseCommandLine : public ::testing::TestWithParam<Row>
{
};

TEST_P(ParseCommandLine, Reads)
{
    const Row &row = GetParam();
    const CommandLine got = parseCommandLine(QStringList{QStringLiteral("plumora")} + row.arguments);
    EXPECT_EQ(got.action, row.action);
    EXPECT_EQ(got.file, row.file.isEmpty() ? QString() : QDir::current().absoluteFilePath(row.file));
    EXPECT_EQ(got.ignored, row.ignored);
    EXPECT_EQ(got.error.isEmpty(), row.action != CommandLine::Action::Refuse) << got.error.toStdString();
}

using A = CommandLine::Action;
const Row kRows[] = {
    {"nothing: the plain start", {}, A::Start, {}, {}},
    {"one file, made absolute", {"post.txt"}, A::Start, "post.txt", {}},
    {"an absolute path stays", {"/tmp/文章.txt"}, A::Start, "/tmp/文章.txt", {}},
    {"several files: the rest are named", {"a.txt", "b.txt", "c.txt"}, A::Start, "a.txt", {"b.txt", "c.txt"}},
    {"a file that looks like an option", {"--", "-x.txt"}, A::Start, "-x.txt", {}},
    {"help", {"--help"}, A::Help, {}, {}},
    {"short help", {"-h"}, A::Help, {}, {}},
    {"help wins over a file", {"post.txt", "--help"}, A::Help, {}, {}},
    {"version", {"--version"}, A::Version, {}, {}},
    {"unknown option", {"--frobnicate"}, A::Refuse, {}, {}},
    {"unknown short option", {"-q"}, A::Refuse, {}, {}},
    {"option value where none is taken", {"--version=2"}, A::Refuse, {}, {}},
    {"Qt's own options go to Qt", {"-platform", "xcb", "-style", "Fusion", "post.txt"}, A::Start, "post.txt", {}},
    {"Qt's option without its value", {"-platform"}, A::Refuse, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Rows, ParseCommandLine, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
