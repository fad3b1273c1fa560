#include "widgets/Janelas.h"

#include <QObject>
#include <map>

namespace vorn::widgets {

namespace {

std::map<std::type_index, QPointer<QWidget>>& registo()
{
    static std::map<std::type_index, QPointer<QWidget>> r;
    return r;
}

// Hides and destroys; deferred, so that a window may unload itself from one
// of its own handlers.
void destroi(QWidget* w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
}

} // namespace

QWidget* Janelas::procura(std::type_index tipo)
{
    auto& r = registo();
    const auto it = r.find(tipo);
    if (it == r.end())
        return nullptr;
    if (it->second.isNull()) {
        r.erase(it);
        return nullptr;
    }
    return it->second.data();
}

void Janelas::regista(std::type_index tipo, QWidget* janela)
{
    registo()[tipo] = janela;
    QObject::connect(janela, &QObject::destroyed, [tipo, janela](QObject*) {
        auto& r = registo();
        const auto it = r.find(tipo);
        // A newer instance may already stand in its place.
        if (it != r.end() && (it->second.isNull() || it->second.data() == janela))
            r.erase(it);
    });
}

void Janelas::descarrega(std::type_index tipo)
{
    auto& r = registo();
    const auto it = r.find(tipo);
    if (it == r.end())
        return;
    QPointer<QWidget> w = it->second;
    r.erase(it);
    destroi(w.data());
}

void Janelas::descarregaTodas()
{
    auto& r = registo();
    auto copia = r;
    r.clear();
    for (auto& [tipo, w] : copia)
        destroi(w.data());
}

} // namespace vorn::widgets
