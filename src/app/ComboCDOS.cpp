/*
 * Keeps a district combo in step with the program's state. The constructor makes the combo one the
 * operator types in and hooks its text edits and its focus loss to passo. iniciaCDOS fills the
 * combo and selects an entry without storing anything. passo either stores a chosen district or
 * clears the current connection. The iniciando_ flag keeps the fill's own text changes from
 * running passo, and muda emits distritoMudou only when the current code actually changes.
 */
#include "app/ComboCDOS.h"

#include "app/Globais.h"
#include "navigation/DistritosCDOS.h"
#include "platform/Settings.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>

namespace vorn::navegacao {

// Parented to the combo, so this object is deleted along with it.
ComboCDOS::ComboCDOS(QComboBox* cmbCDOS, app::Globais& g) : QObject(cmbCDOS), combo_(cmbCDOS), g_(g)
{
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: typing "1" must not become "10".
    combo_->setCompleter(nullptr);
    connect(combo_, &QComboBox::editTextChanged, this, [this] {
        if (!iniciando_) passo();
    });
    combo_->installEventFilter(this);
}

bool ComboCDOS::eventFilter(QObject* alvo, QEvent* evento)
{
    // Leaving the combo, but not for its own drop-down list.
    if (alvo == combo_ && evento->type() == QEvent::FocusOut && !iniciando_
        && static_cast<QFocusEvent*>(evento)->reason() != Qt::PopupFocusReason)
        passo();
    return QObject::eventFilter(alvo, evento);
}

void ComboCDOS::iniciaCDOS()
{
    // Clearing, adding and selecting all change the edit text; without this flag each change would
    // run passo and store a district.
    iniciando_ = true;
    combo_->clear();
    for (const DistritoCDOS& d : distritosCDOS()) combo_->addItem(d.codigo);
    const int i = indiceCDOSConfigurado(g_.cpdCodigo);
    combo_->setCurrentIndex(i);
    // A configured code that matches no entry leaves the box showing an empty text.
    if (i < 0) combo_->setEditText(QString());
    iniciando_ = false;
    const QString texto = combo_->currentText();
    // Only a whole code makes its connection current; nothing is written to the configuration
    // here.
    if (nomeDistritoCDOS(texto)) {
        g_.ligacaoOcorrencias = platform::ligacaoCDOS(texto);
        muda(texto);
    }
}

void ComboCDOS::passo()
{
    const QString texto = combo_->currentText();
    if (const std::optional<QString> nome = nomeDistritoCDOS(texto)) {
        escolheCDOS(g_.bdConfiguracao, *nome, texto, g_.cpdNome, g_.cpdCodigo, g_.ligacaoOcorrencias);
        muda(texto);
        return;
    }
    // Not a code (yet): no district is current until one is chosen.
    g_.ligacaoOcorrencias.clear();
    muda(QString());
}

void ComboCDOS::muda(const QString& codigo)
{
    // With "01" current, typing "0" clears it and emits one signal, and typing "01" again sets it
    // back and emits another; a focus loss while "01" is current then emits nothing.
    if (codigo == actual_) return;
    actual_ = codigo;
    emit distritoMudou();
}

} // namespace vorn::navegacao
