// Reads the document kind of imported files on a thread of its own, so that the file
// list can show each file's kind soon after import without the interface waiting for
// documents to open. Files are read one at a time, in the order they were queued, at
// low priority; a file that cannot be read is passed over in silence (the run reports
// it). Reading stops between files when asked, and when the reader is destroyed.
#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>

namespace app {

class KindReader : public QThread {
    Q_OBJECT
public:
    explicit KindReader(QObject* parent = nullptr);
    // Stops after the file being read and waits for the thread.
    ~KindReader() override;

    // Adds files to read (a file already waiting is not added twice) and starts the
    // thread when it is not running. Any thread.
    void enqueue(const QStringList& paths);
    // Drops the files still waiting and returns them: none of them is read. Any thread.
    QStringList clear();
    // The files still waiting.
    QStringList pending() const;

signals:
    // A file's kind, by its key ("thesis", "report", "official", "other").
    void kind_read(const QString& path, const QString& kind_key);

protected:
    void run() override;

private:
    mutable QMutex mutex_;
    QStringList queue_;
    bool reading_ = false;  // a thread is reading or about to

    std::atomic<bool> stopping_{false};
};

}  // namespace app
