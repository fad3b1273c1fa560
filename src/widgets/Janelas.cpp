#include "widgets/Janelas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWindow>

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

namespace {

const char* const PROPRIEDADE_LUGAR = "vornLugarAoMostrar";
const char* const PROPRIEDADE_FILTRO = "vornVoltaAoLugar";

// Puts a window hidden by escondeNoLugar back in its place as it is shown
// again, before the window system shows it.
class VoltaAoLugar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show) return false;
        auto* janela = static_cast<QWidget*>(o);
        const QVariant lugar = janela->property(PROPRIEDADE_LUGAR);
        if (!lugar.isValid()) return false;
        janela->setProperty(PROPRIEDADE_LUGAR, QVariant());
        // A place the program sets, not one for the window manager to
        // choose: asked of the window too when the widget thinks it is
        // there already.
        janela->setGeometry(QRect(lugar.toPoint(), janela->size()));
        if (QWindow* w = janela->windowHandle()) w->setPosition(lugar.toPoint());
        return false;
    }
};

} // namespace

void escondeNoLugar(QWidget* janela)
{
    if (!janela) return;
    if (janela->isVisible()) {
        // Its client area's place now: once hidden, the window manager may
        // report it elsewhere.
        janela->setProperty(PROPRIEDADE_LUGAR, janela->geometry().topLeft());
        // One filter for the window, however often it is hidden.
        if (!janela->property(PROPRIEDADE_FILTRO).toBool()) {
            janela->setProperty(PROPRIEDADE_FILTRO, true);
            janela->installEventFilter(new VoltaAoLugar(janela));
        }
    }
    janela->hide();
}

void pintaJa()
{
    // A window's changes wait, as one request to the window, for the event
    // loop to paint them; that request is handled now.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace vorn::widgets
