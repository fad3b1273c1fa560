#pragma once
// The window registry of one run of the program: each window class has at
// most one instance in it.
//
//   load    (carrega)     creates the window in its design state and runs its
//                         load handling (a member `void aoCarregar()`, when the
//                         class has one); loading a loaded window does nothing.
//   show    (mostra)      loads first when needed, then shows, not modal.
//   hide    (esconde)     hides; the window keeps its contents.
//   unload  (descarrega)  destroys the window; the next load starts afresh.
//
// A window that the operator closes and that should be unloaded by it calls
// descarrega<T>() from its closeEvent (or is simply destroyed: the registry
// forgets a destroyed window). No window outlives its registry: destroying
// the registry destroys every window it holds, and those it unloaded whose
// deletion is still pending.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <typeindex>
#include <vector>

namespace vorn::widgets {

class Janelas {
public:
    Janelas() = default;
    ~Janelas();
    Janelas(const Janelas&) = delete;
    Janelas& operator=(const Janelas&) = delete;

    // Loads T, made by `cria` (a T* on the heap) when it is not loaded.
    template <class T, class F>
    T* carrega(F&& cria)
    {
        if (QWidget* w = procura(typeid(T))) return static_cast<T*>(w);
        T* janela = cria();
        regista(typeid(T), janela);
        if constexpr (requires(T & t) { t.aoCarregar(); }) janela->aoCarregar();
        return janela;
    }
    template <class T>
    T* carrega()
    {
        return carrega<T>([] { return new T(); });
    }

    template <class T, class F>
    T* mostra(F&& cria)
    {
        T* janela = carrega<T>(std::forward<F>(cria));
        janela->show();
        return janela;
    }
    template <class T>
    T* mostra()
    {
        return mostra<T>([] { return new T(); });
    }

    template <class T>
    void esconde()
    {
        if (QWidget* w = procura(typeid(T))) w->hide();
    }

    template <class T>
    void descarrega()
    {
        descarrega(typeid(T));
    }

    template <class T>
    bool carregada() const
    {
        return procura(typeid(T)) != nullptr;
    }

    // The loaded instance, or nullptr when the window is not loaded.
    template <class T>
    T* instancia() const
    {
        return static_cast<T*>(procura(typeid(T)));
    }

    // Unloads every window.
    void descarregaTodas();

private:
    QWidget* procura(std::type_index tipo) const;
    void regista(std::type_index tipo, QWidget* janela);
    void descarrega(std::type_index tipo);
    // Hides and destroys; deferred, so that a window may unload itself from
    // one of its own handlers.
    void destroi(QWidget* janela);

    mutable std::map<std::type_index, QPointer<QWidget>> registo_;
    std::vector<QPointer<QWidget>> aDestruir_; // unloaded, deletion pending
    QObject contexto_;                         // declared last: the registry's connections go first
};

// Hides a window so that showing it again puts it back where it is now: a
// window manager places anew, at each showing, a window whose place the
// program never set.
void escondeNoLugar(QWidget* janela);

// Paints now what the windows hold unpainted (the event loop would paint it
// once the action ends), so that the operator sees an action's result
// before the slower work that follows it in the same action (a map written,
// the viewer started).
void pintaJa();

} // namespace vorn::widgets
