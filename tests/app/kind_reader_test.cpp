// The background reader of document kinds: files in the order queued, each once, an
// unreadable file passed over, and clearing the queue.
#include "app/kind_reader.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

QString notice(const QTemporaryDir& dir, const QString& name) {
    return testsupport::write_docx(
        dir, name,
        para(QStringLiteral("某市教育局〔2024〕5号")) + para(QStringLiteral("关于开展校园安全检查的通知")) +
            para(QStringLiteral("各区教育局：")) + para(QStringLiteral("现就开展安全检查有关事项通知如下。")) +
            para(QStringLiteral("某市教育局")) + para(QStringLiteral("2024年3月1日")));
}

QString report(const QTemporaryDir& dir, const QString& name) {
    return testsupport::write_docx(dir, name,
                                   para(QStringLiteral("第一章 概况")) + para(QStringLiteral("这是一段普通正文。")) +
                                       para(QStringLiteral("第二章 结论")));
}

// Waits (handling the reader's queued reports) until it has nothing left to read.
bool drain(app::KindReader& reader) {
    QElapsedTimer timer;
    timer.start();
    while (!(reader.pending().isEmpty() && !reader.isRunning())) {
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

struct Heard {
    explicit Heard(app::KindReader& reader) {
        QObject::connect(&reader, &app::KindReader::kind_read, &context,
                         [this](const QString& path, const QString& key) { reports << path + "=" + key; });
    }
    QObject context;  // lives on this thread: the reports arrive queued
    QStringList reports;
};

}  // namespace

TEST(KindReader, ReadsEachFileOnceInOrderAndPassesOverUnreadableOnes) {
    QTemporaryDir dir;
    const QString a = notice(dir, "a.docx");
    const QString broken = dir.filePath("broken.docx");
    testsupport::write_file(broken, "not a zip at all");
    const QString b = report(dir, "b.docx");
    app::KindReader reader;
    Heard heard(reader);
    reader.enqueue({a, broken, b, a});
    reader.enqueue({b});
    ASSERT_TRUE(drain(reader));
    EXPECT_EQ(heard.reports, (QStringList{a + "=official", b + "=report"}));

    // A reader that has finished starts again for new files.
    const QString c = notice(dir, "c.docx");
    reader.enqueue({c});
    ASSERT_TRUE(drain(reader));
    EXPECT_EQ(heard.reports.last(), c + "=official");
}

TEST(KindReader, ClearedFilesAreNotRead) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 30; ++i) files << report(dir, QStringLiteral("r%1.docx").arg(i));
    app::KindReader reader;
    Heard heard(reader);
    reader.enqueue(files);
    const QStringList dropped = reader.clear();
    EXPECT_TRUE(reader.pending().isEmpty());
    ASSERT_TRUE(drain(reader));
    // None of the files taken off the queue is read; the ones read before (however
    // many a busy machine let through) were not taken off.
    for (const QString& path : dropped)
        for (const QString& r : heard.reports) EXPECT_FALSE(r.startsWith(path + QLatin1Char('='))) << r.toStdString();
    EXPECT_LE(heard.reports.size() + dropped.size(), files.size());
}

TEST(KindReader, DestroyingTheReaderStopsItBetweenFiles) {
    QTemporaryDir dir;
    QStringList files;
    // Enough files that a busy machine cannot read them all before the reader goes.
    for (int i = 0; i < 150; ++i) files << report(dir, QStringLiteral("r%1.docx").arg(i));
    QStringList reports;
    QObject context;
    {
        app::KindReader reader;
        QObject::connect(&reader, &app::KindReader::kind_read, &context,
                         [&](const QString& path, const QString&) { reports << path; });
        reader.enqueue(files);
    }  // returns once the file being read is done, without reading the rest
    QCoreApplication::processEvents();
    EXPECT_LT(reports.size(), files.size());
}
