/*
 * Writes a list of files on a detached thread and lets its starter poll for the outcome. The
 * thread owns the files' bytes and shares the result block by shared_ptr, so either side may end
 * first. Paths and errors are gathered privately, then published together with the done flag under
 * the mutex.
 */
#include "DetachedFileWrite.h"

#include <QDir>
#include <QSaveFile>
#include <mutex>
#include <system_error>
#include <thread>

namespace pidterm {

struct DetachedFileWrite::Shared {
    mutable std::mutex mutex;
    bool done = false;
    QStringList written;
    QStringList errors;
};

DetachedFileWrite::DetachedFileWrite(std::vector<File> files)
    : m_shared(std::make_shared<Shared>()) {
    try {
        Start(std::move(files));
    } catch (const std::system_error& error) {
        const std::lock_guard lock(m_shared->mutex);
        // No thread runs in this case, so the flag is set here too; otherwise a poller would wait
        // out its limit for nothing.
        m_shared->errors << QStringLiteral("Cannot start the report's writer: %1.")
                                .arg(QString::fromLocal8Bit(error.what()));
        m_shared->done = true;
    }
}

void DetachedFileWrite::Start(std::vector<File> files) {
    std::thread([shared = m_shared, files = std::move(files)] {
        QStringList written, errors;
        for (const File& file : files) {
            QSaveFile out(file.first);
            // Empty bytes fail before the file is opened, so a file already at that path stays as
            // it was.
            if (file.second.isEmpty() || !out.open(QIODevice::WriteOnly) ||
                out.write(file.second) != file.second.size() || !out.commit())
                errors << QStringLiteral("Cannot write %1: %2.")
                              .arg(QDir::toNativeSeparators(file.first), out.errorString());
            else
                written << file.first;
        }
        const std::lock_guard lock(shared->mutex);
        shared->written = written;
        shared->errors = errors;
        shared->done = true;
    }).detach();
}

bool DetachedFileWrite::Done() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->done;
}

QStringList DetachedFileWrite::Written() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->written;
}

QStringList DetachedFileWrite::Errors() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->errors;
}

}  // namespace pidterm
