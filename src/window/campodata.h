#pragma once
// A date field that takes a date typed at once, as a clerk types it:
// "05032027" or "05/03/2027", the day, the month and the year filled in as
// their digits come. Any other key is the date field's own.
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QString>

namespace brelmok::adjust {

class CampoData : public QDateEdit {
public:
    explicit CampoData(QWidget* pai = nullptr) : QDateEdit(pai) {}

protected:
    void focusInEvent(QFocusEvent* e) override {
        digitos_.clear();
        QDateEdit::focusInEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        const bool digito = t.size() == 1 && t.at(0).isDigit();
        if (!digito && !(t == QLatin1String("/") && !digitos_.isEmpty())) {
            digitos_.clear();
            QDateEdit::keyPressEvent(e);
            return;
        }
        if (digito) digitos_ += t;
        const QDate d = date();
        const int dia = digitos_.left(2).toInt(), mes = digitos_.mid(2, 2).toInt();
        QDate nova;
        if (digitos_.size() == 8) nova = QDate(digitos_.mid(4, 4).toInt(), mes, dia);
        else if (digitos_.size() >= 4) nova = QDate(d.year(), mes, dia);
        else if (digitos_.size() >= 2) nova = QDate(d.year(), d.month(), dia);
        if (nova.isValid()) setDate(nova);
        if (digitos_.size() >= 8) digitos_.clear();
        e->accept();
    }

private:
    QString digitos_;  // the digits typed since the field took the focus
};

}  // namespace brelmok::adjust
