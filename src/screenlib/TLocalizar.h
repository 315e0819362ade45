#pragma once

#include <QObject>
#include <QStringList>

class TfrmPadrao;

namespace classlib {
class TLabel;
class TMaskEdit;
class TPanel;
} // namespace classlib

// The base screen's search over the visible list: a bar under dbgPadrao with the text to
// find. Typing goes to the first row from the current one that holds the text, Enter (or the
// Localizar command again) to the next one, wrapping at the end; a text that no row holds
// shows "não encontrado". Case and accents do not count. Escape closes the bar and gives the
// focus back to the list. Ctrl+F opens it like the command.
class TLocalizar : public QObject {
    Q_OBJECT
public:
    explicit TLocalizar(TfrmPadrao* form);

    // Fields searched, by name; empty: the fields of the grid's visible columns.
    QStringList Campos;

    classlib::TPanel* panLocalizar;
    classlib::TLabel* lblLocalizar;
    classlib::TMaskEdit* edtLocalizar;
    classlib::TLabel* lblNaoEncontrado;

    // The command: opens the bar (focus in the text), or with a text there goes to the next row.
    void Executar();
    void Fechar();
    // Moves to the first visible row holding the text, from the current row (itself included
    // when incluiAtual), wrapping; false, with the message shown, when none holds it.
    bool Procurar(bool incluiAtual);

    // The text as compared: case folded, accents dropped.
    static QString Normaliza(const QString& text);

private:
    TfrmPadrao* m_form;
};
