// The window's Save on a small file system that is full, by a replacement
// file and in place (a file with a second hard link, a folder that takes no
// new file): the file holds exactly its old bytes or exactly its new ones,
// and the message says when a file rewritten in place was left unchanged.

#include "support/editorfixture.h"
#include "tests/common/smalldisk.h"
#include "tests/common/toolskip.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace qbtest;

namespace {

const std::string AnotherName = "\n\nDo you want to save this file with another name?";

std::string Lines(const char* word, std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) text += word + std::to_string(line) + "\n";
    text.resize(size);
    return text;
}

std::size_t EntryCount(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

}  // namespace

class TSavingFullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void SaveOnAFullDisk_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<QString>("error");  // "" when the save goes through
        const QString unchanged = "Stream write error\n\nThe file was left unchanged.";
        QTest::newRow("replacement, longer") << "replacement" << 60000 << "Stream write error";
        QTest::newRow("replacement, shorter") << "replacement" << 8000 << "Stream write error";
        QTest::newRow("hard links, longer") << "hard links" << 60000 << unchanged;
        QTest::newRow("hard links, shorter") << "hard links" << 8000 << "";
        QTest::newRow("immutable folder, longer") << "immutable folder" << 60000 << unchanged;
        QTest::newRow("immutable folder, shorter") << "immutable folder" << 8000 << "";
    }

    void SaveOnAFullDisk() {
        QFETCH(QString, way);
        QFETCH(int, newSize);
        QFETCH(QString, error);
        TSmallDisk disk;
        if (!disk.Mounted()) QB_QSKIP_WITHOUT(disk.WhyNot());
        const std::string folder = disk / "files";
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/page.htm";
        const std::string old = Lines("old line ", 20000), text = Lines("new line ", std::size_t(newSize));

        TProgramFolder program;
        TWindow w(program);
        ListFiles(w, {{path, old}});
        if (way == "hard links") QCOMPARE(::link(path.c_str(), (folder + "/link.htm").c_str()), 0);
        if (way == "immutable folder" && !SetImmutable(folder, true))
            QSKIP("this file system or user cannot make a folder immutable");
        const std::size_t entries = EntryCount(folder);
        QVERIFY(w->LoadDocument(0));
        w->Document->SetText(text);
        QVERIFY(w->Modified);
        QVERIFY(disk.Fill());

        w.Prompts.Queue({qb::AnswerNo});
        w->SpeedButton1->click();
        SetImmutable(folder, false);

        // The bytes first: they are what a failure here would have lost.
        const std::string& expected = error.isEmpty() ? text : old;
        const std::string now = ReadFile(path);
        QVERIFY2(now == expected, ("page.htm holds " + std::to_string(now.size()) + " bytes, not " +
                                   std::to_string(expected.size())).c_str());
        if (way == "hard links") QVERIFY(ReadFile(folder + "/link.htm") == expected);
        if (error.isEmpty()) {
            QCOMPARE(w.Prompts.Asked.size(), std::size_t(0));
            QVERIFY(!w->Modified);
        } else {
            QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
            QCOMPARE(w.Prompts.Asked[0].Text, error.toStdString() + AnotherName);
            QVERIFY(w->Modified);
        }
        QCOMPARE(EntryCount(folder), entries);  // no temporary file left
        QCOMPARE(DocumentText(w), text);
        w.CloseQuietly();
    }
};

QTEST_MAIN(TSavingFullDiskTest)
#include "tst_saving_fulldisk.moc"
