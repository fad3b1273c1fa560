#include "widgets/Janelas.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace vorn::widgets {

Janelas::~Janelas()
{
    // Synchronously: each window holds what it was handed, which goes with
    // the registry.
    // Hidden first, as an unload does: the focus leaves while each window
    // is still whole.
    auto janelas = std::move(registo_);
    registo_.clear();
    for (auto& [tipo, w] : janelas)
        if (w) w->hide();
    for (auto& [tipo, w] : janelas) delete w.data();
    for (QPointer<QWidget>& w : aDestruir_) delete w.data();
}

QWidget* Janelas::procura(std::type_index tipo) const
{
    const auto it = registo_.find(tipo);
    if (it == registo_.end()) return nullptr;
    if (it->second.isNull()) {
        registo_.erase(it);
        return nullptr;
    }
    return it->second.data();
}

void Janelas::regista(std::type_index tipo, QWidget* janela)
{
    registo_[tipo] = janela;
    QObject::connect(janela, &QObject::destroyed, &contexto_, [this, tipo, janela](QObject*) {
        const auto it = registo_.find(tipo);
        // A newer instance may already stand in its place.
        if (it != registo_.end() && (it->second.isNull() || it->second.data() == janela)) registo_.erase(it);
    });
}

void Janelas::destroi(QWidget* janela)
{
    if (!janela) return;
    janela->hide();
    janela->deleteLater();
    std::erase_if(aDestruir_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    aDestruir_.emplace_back(janela);
}

void Janelas::descarrega(std::type_index tipo)
{
    const auto it = registo_.find(tipo);
    if (it == registo_.end()) return;
    QPointer<QWidget> w = it->second;
    registo_.erase(it);
    destroi(w.data());
}

void Janelas::descarregaTodas()
{
    auto copia = std::move(registo_);
    registo_.clear();
    for (auto& [tipo, w] : copia) destroi(w.data());
}

void pintaJa()
{
    // A window's changes wait, as one request to the window, for the event
    // loop to paint them; that request is handled now.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace vorn::widgets
