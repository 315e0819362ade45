/*
 * Builds the common frame of the dialogs and routes its events to virtual methods. The constructor
 * stacks the code label, the data box and the button row in one vertical layout, then binds the
 * buttons and the form's show and close events to lambdas that call the virtuals. Enter and Esc
 * end in Click() of the matching button, so mouse and keyboard take the same path into a dialog's
 * override. Apart from closing, the handlers here do nothing.
 */
#include "TfrmRotiGeral.h"

#include "TGroupBox.h"
#include "TLabel.h"
#include "TMessages.h"
#include "TPanel.h"
#include "TSpeedButton.h"

#include <QBoxLayout>
#include <QKeyEvent>

using namespace classlib;

TfrmRotiGeral::TfrmRotiGeral(QWidget* parent, const QString& name) : TForm(parent, name)
{
    // Keeps the form a window of its own when a parent is given; a plain child widget would be
    // drawn inside that parent.
    setWindowFlag(Qt::Dialog);
    msgPadrao = new TMessages(this, QStringLiteral("msgPadrao"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);
    root->setSpacing(8);

    lblCodTela = new TLabel(this, QStringLiteral("lblCodTela"));
    lblCodTela->SetBold(true);
    lblCodTela->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCodTela->setStyleSheet(QStringLiteral("QLabel { color: #44546a; }"));
    root->addWidget(lblCodTela);

    grbDadosRel = new TGroupBox(this, QStringLiteral("grbDadosRel"));
    m_dadosLayout = qobject_cast<QVBoxLayout*>(grbDadosRel->Layout());
    // When the box's own layout is not a QVBoxLayout, a vertical one is nested in it. Either way
    // dadosLayout() hands out a QVBoxLayout that is part of the box.
    if (!m_dadosLayout) {
        m_dadosLayout = new QVBoxLayout();
        grbDadosRel->Layout()->addLayout(m_dadosLayout);
    }
    grbDadosRel->Layout()->setContentsMargins(12, 10, 12, 10);
    grbDadosRel->Layout()->setSpacing(8);
    // Stretch 1 gives the spare height to the data box, while the label and the button row keep
    // theirs.
    root->addWidget(grbDadosRel, 1);

    panBotoes = new TPanel(this, QStringLiteral("panBotoes"));
    panBotoes->Layout()->setDirection(QBoxLayout::LeftToRight);
    panBotoes->setFrameShape(QFrame::NoFrame);
    panBotoes->Layout()->setContentsMargins(0, 0, 0, 0);
    panBotoes->Layout()->setSpacing(8);
    sbtAjuda = new TSpeedButton(panBotoes, QStringLiteral("sbtAjuda"), QStringLiteral("Ajuda"));
    sbtAjuda->SetGlyph(QStringLiteral("?"));
    sbtAjuda->SetHint(QStringLiteral("Ajuda"));
    sbtConfirma = new TSpeedButton(panBotoes, QStringLiteral("sbtConfirma"), QStringLiteral("Confirmar"));
    sbtConfirma->SetGlyph(QStringLiteral("✔"));
    sbtConfirma->SetHint(QStringLiteral("Confirmar"));
    sbtFechar = new TSpeedButton(panBotoes, QStringLiteral("sbtFechar"), QStringLiteral("Fechar"));
    sbtFechar->SetGlyph(QStringLiteral("✘"));
    sbtFechar->SetHint(QStringLiteral("Fechar"));
    panBotoes->Layout()->addWidget(sbtAjuda);
    panBotoes->Layout()->addStretch(1);
    panBotoes->Layout()->addWidget(sbtConfirma);
    panBotoes->Layout()->addWidget(sbtFechar);
    // Dialog buttons look like push buttons, of one width.
    for (TSpeedButton* b : {sbtAjuda, sbtConfirma, sbtFechar}) {
        b->setAutoRaise(false);
        b->setMinimumSize(104, 28);
    }
    root->addWidget(panBotoes);

    // Bound to virtuals so a dialog's override runs in place of the base's.
    sbtConfirma->OnClick = [this](QObject* sender) { sbtConfirmaClick(sender); };
    sbtFechar->OnClick = [this](QObject* sender) { sbtFecharClick(sender); };
    sbtAjuda->OnClick = [this](QObject* sender) { sbtAjudaClick(sender); };
    OnShow = [this](QObject* sender) { FormShow(sender); };
    OnClose = [this](QObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TfrmRotiGeral::~TfrmRotiGeral() = default;

void TfrmRotiGeral::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused control left alone: Enter confirms, Esc closes, as its buttons do.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        // Ctrl, Alt and Meta combinations go to the base class. Shift and the keypad flag are let
        // through, since Enter on the numeric keypad arrives with KeypadModifier set.
        TForm::keyPressEvent(event);
        return;
    }
    TSpeedButton* button = nullptr;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        button = sbtConfirma;
    } else if (event->key() == Qt::Key_Escape) {
        button = sbtFechar;
    }
    if (!button) {
        TForm::keyPressEvent(event);
        return;
    }
    event->accept();
    // The event is already accepted, so with a disabled or hidden button the key does nothing here
    // and does not travel on to a parent widget.
    if (button->isEnabled() && button->isVisible()) {
        button->Click();
    }
}

void TfrmRotiGeral::FormCreate(QObject*) {}
void TfrmRotiGeral::FormShow(QObject*) {}
void TfrmRotiGeral::FormClose(QObject*, TCloseAction&) {}
void TfrmRotiGeral::sbtConfirmaClick(QObject*) {}
void TfrmRotiGeral::sbtAjudaClick(QObject*) {}

void TfrmRotiGeral::sbtFecharClick(QObject*)
{
    // A modal run ends through its result, which the caller of ShowModal receives; a form shown
    // without one has nobody waiting for a result and is just closed.
    if (IsModal()) {
        SetModalResult(mrCancel);
    } else {
        Close();
    }
}
