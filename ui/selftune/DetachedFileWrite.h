#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace pidterm {

/// Writes files on a thread of its own, each whole or not at all (QSaveFile), so that a disk
/// that stops answering never holds the window's thread. The window looks at Done() as long as
/// it is willing to wait; the thread is never joined, and one the disk still holds when this
/// goes is left behind with its own copy of everything it needs. A thread that cannot be started
/// is a failure of every file, told in Errors().
class DetachedFileWrite {
public:
    using File = std::pair<QString, QByteArray>;  ///< a path and its bytes

    explicit DetachedFileWrite(std::vector<File> files);

    /// Whether every file has been written or has failed.
    bool Done() const;
    /// Once done: the paths written, and why each other was not.
    QStringList Written() const;
    QStringList Errors() const;

private:
    void Start(std::vector<File> files);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace pidterm
