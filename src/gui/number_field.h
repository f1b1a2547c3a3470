#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace orvane {

// True for an empty text or one made only of decimal digits whose value is
// at most `limit` (leading zeros allowed: "007" is 7). No sign, point or blank.
bool is_whole_number_up_to(const QString& text, int limit);

// A key validation: before every edit (typing, deleting, pasting) the field
// asks `allow` about the whole text it would hold, and refuses the edit
// when the answer is false, keeping its previous text.
class KeyValidator : public QValidator {
public:
    KeyValidator(std::function<bool(const QString&)> allow, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    std::function<bool(const QString&)> allow_;
};

// The field's text read as a whole number; throws Error naming `what`
// when it is not one (an empty field, for instance).
int read_whole_number(const QLineEdit& field, const char* what);

// The field's text read as a decimal number, blanks around it ignored;
// throws Error naming `what` when it is not one.
double read_decimal(const QLineEdit& field, const char* what);

}  // namespace orvane
