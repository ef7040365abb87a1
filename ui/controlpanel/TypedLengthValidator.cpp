#include "TypedLengthValidator.h"

#include <QLineEdit>

namespace pidterm {

namespace {

// Whether `after` is `before` with one stretch of characters removed.
bool OnlyDeletes(const QString& before, const QString& after) {
    if (after.size() >= before.size()) return false;
    qsizetype prefix = 0;
    while (prefix < after.size() && after[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < after.size() - prefix &&
           after[after.size() - 1 - suffix] == before[before.size() - 1 - suffix]) {
        ++suffix;
    }
    return prefix + suffix == after.size();
}

}  // namespace

TypedLengthValidator::TypedLengthValidator(int limit, QObject* parent)
    : QValidator(parent), m_limit(limit) {
    // Every accepted change, typed or set, is the base the next edit is judged against.
    if (auto* edit = qobject_cast<QLineEdit*>(parent)) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { Accept(text); });
    }
}

QValidator::State TypedLengthValidator::validate(QString& input, int& /*position*/) const {
    if (input.size() <= m_limit || input == m_accepted || OnlyDeletes(m_accepted, input)) {
        return Acceptable;
    }
    return Invalid;
}

}  // namespace pidterm
