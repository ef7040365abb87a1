#pragma once

#include <QString>
#include <QValidator>

namespace pidterm {

/// Keeps what the operator types or pastes into a parameter field within `limit` characters,
/// while a longer text that the regulator sent stays as it is: an edit that would leave more
/// than `limit` characters is refused unless it only deletes. A refused edit is undone by the
/// field without touching its undo history.
class TypedLengthValidator final : public QValidator {
public:
    TypedLengthValidator(int limit, QObject* parent);

    /// Takes `text` as the field's current text, before the program sets it (a text set by the
    /// program must validate, or the field would stop undoing refused edits).
    void Accept(const QString& text) { m_accepted = text; }

    State validate(QString& input, int& position) const override;

private:
    int m_limit;
    QString m_accepted;
};

}  // namespace pidterm
