#pragma once

#include <QString>

namespace pidterm {

/// Where the graphs' save dialogs start: the user's documents folder, then the folder of the last
/// file chosen in any of them. Held for the run only; nothing is kept between runs.
class SaveFolder {
public:
    /// `documents` is where the first dialog starts (an empty path: the home folder).
    explicit SaveFolder(QString documents);

    /// The user's documents folder as the system names it.
    static QString Documents();

    /// `fileName` in the folder a dialog starts in now.
    QString PathFor(const QString& fileName) const;

    /// Makes the folder of `chosenPath`, a file the operator chose, the next dialogs' start.
    void Remember(const QString& chosenPath);

private:
    QString m_folder;
};

}  // namespace pidterm
