#pragma once
// The window registry: each window class has at most one instance.
//
//   load    (carrega)     creates the window in its design state and runs its
//                         load handling (a member `void aoCarregar()`, when the
//                         class has one); loading a loaded window does nothing.
//   show    (mostra)      loads first when needed, then shows, not modal.
//   hide    (esconde)     hides; the window keeps its contents.
//   unload  (descarrega)  destroys the window; the next load starts afresh.
//
// A window that the operator closes and that should be unloaded by it calls
// Janelas::descarrega<T>() from its closeEvent (or is simply destroyed: the
// registry forgets a destroyed window).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <typeindex>

namespace vorn::widgets {

class Janelas {
public:
    template <class T> static T* carrega()
    {
        if (QWidget* w = procura(typeid(T)))
            return static_cast<T*>(w);
        T* janela = new T();
        regista(typeid(T), janela);
        if constexpr (requires(T& t) { t.aoCarregar(); })
            janela->aoCarregar();
        return janela;
    }

    template <class T> static T* mostra()
    {
        T* janela = carrega<T>();
        janela->show();
        return janela;
    }

    template <class T> static void esconde()
    {
        if (QWidget* w = procura(typeid(T)))
            w->hide();
    }

    template <class T> static void descarrega() { descarrega(typeid(T)); }

    template <class T> static bool carregada() { return procura(typeid(T)) != nullptr; }

    // The loaded instance, or nullptr when the window is not loaded.
    template <class T> static T* instancia() { return static_cast<T*>(procura(typeid(T))); }

    // Unloads every window (tests, end of the program).
    static void descarregaTodas();

private:
    static QWidget* procura(std::type_index tipo);
    static void regista(std::type_index tipo, QWidget* janela);
    static void descarrega(std::type_index tipo);
};

} // namespace vorn::widgets
