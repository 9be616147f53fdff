#include "app/kind_reader.h"

#include "core/document_index.h"
#include "core/document_kind.h"
#include "docx/document.h"

#include <QMutexLocker>
#include <memory>
#include <utility>

namespace app {

KindReader::KindReader(QObject* parent) : QThread(parent) {}

KindReader::~KindReader() {
    stopping_.store(true);
    clear();
    wait();
}

void KindReader::enqueue(const QStringList& paths) {
    {
        const QMutexLocker lock(&mutex_);
        for (const QString& path : paths)
            if (!queue_.contains(path)) queue_ << path;
        // A reading thread takes the new files: it looks at the queue under this lock
        // before it ends.
        if (queue_.isEmpty() || reading_ || stopping_.load()) return;
        reading_ = true;
    }
    wait();  // a thread that has decided to end does so at once
    start(QThread::LowPriority);
}

QStringList KindReader::clear() {
    const QMutexLocker lock(&mutex_);
    return std::exchange(queue_, {});
}

QStringList KindReader::pending() const {
    const QMutexLocker lock(&mutex_);
    return queue_;
}

void KindReader::run() {
    while (!stopping_.load()) {
        QString path;
        {
            const QMutexLocker lock(&mutex_);
            if (queue_.isEmpty() || stopping_.load()) {
                reading_ = false;
                return;
            }
            path = queue_.takeFirst();
        }
        try {
            const std::unique_ptr<docx::Document> doc = docx::Document::open(path);
            const core::DocumentIndex index(*doc);
            if (!stopping_.load()) emit kind_read(path, core::kind_key(index.kind()));
        } catch (...) {
            // Unreadable now: the list shows no kind, the run says what is wrong.
        }
    }
}

}  // namespace app
