#pragma once
// One run of the program: the shared state that the start-up fills, the
// window registry and what ends the program. Each window is made with the
// Programa that loads it and reaches the state and the other windows only
// through it; destroying the Programa destroys its windows, then the
// boundary layers it keeps.
#include "app/Globais.h"
#include "widgets/Janelas.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn {
class LimitesAdmin;
}

namespace vorn::recursos {
class EstadoRota;
}

namespace vorn::app {

class Programa {
public:
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    Globais globais;
    // Ends the program (the main window's "Sair" and close box):
    // QCoreApplication::exit(0) unless replaced.
    std::function<void()> terminaPrograma;

    // The window registry (widgets/Janelas.h); a window T is made as T(*this).
    template <class T>
    T* carrega()
    {
        return janelas_.carrega<T>([this] { return new T(*this); });
    }
    template <class T>
    T* mostra()
    {
        return janelas_.mostra<T>([this] { return new T(*this); });
    }
    template <class T>
    void esconde()
    {
        janelas_.esconde<T>();
    }
    template <class T>
    void descarrega()
    {
        janelas_.descarrega<T>();
    }
    template <class T>
    bool carregada() const
    {
        return janelas_.carregada<T>();
    }
    template <class T>
    T* instancia() const
    {
        return janelas_.instancia<T>();
    }
    void descarregaTodas() { janelas_.descarregaTodas(); }

    // Keeps a boundary layer for the run and points `destino` (a layer of
    // globais) at it.
    void guardaCamada(std::unique_ptr<LimitesAdmin> camada, LimitesAdmin*& destino);

    // The route as the navigation window holds it, for the lists that
    // measure from its selected waypoint; reading it loads that window
    // (hidden) when it is not loaded.
    recursos::EstadoRota& rota();

private:
    std::vector<std::unique_ptr<LimitesAdmin>> camadas_;
    std::unique_ptr<recursos::EstadoRota> rota_;
    widgets::Janelas janelas_; // declared last: the windows go first
};

} // namespace vorn::app
