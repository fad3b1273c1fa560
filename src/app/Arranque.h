#pragma once
// The splash window: shows the start-up's progress while the start-up runs
// (databases, settings, boundary layers, table repair, regional conventions)
// and then hands over to the main window, or ends the program.
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vorn::place {
class Aquecimento;
}

namespace vorn::app {

class Programa;

// Paints the window's background as a vertical blue gradient (RGB(0,0,250)
// at the top to RGB(0,0,100) at the bottom, 151 bands); the painting stays.
void Dither(QWidget* janela);

// The version line of the splash for a build revision.
QString textoVersao(int revisao);

class Arranque : public QWidget {
    Q_OBJECT
public:
    // How the start-up ended.
    enum class Desfecho {
        EmCurso,         // still running (or waiting out the minimum time)
        JanelaPrincipal, // the main window was shown
        SemCodigoCPD,    // no district-command code: no main window
        SemBaseLocal,    // no program folder or local database to work with
        ErroCamada,      // a boundary layer could not open its database
        SemJanela,       // the hand-over left no window on the screen
    };

    // Splash size in twips.
    static constexpr int LARGURA = 4215;
    static constexpr int ALTURA = 2850;
    // Least time the splash stays up, in milliseconds.
    static constexpr int TEMPO_MINIMO_MS = 2000;

    // Starts up `programa`: fills its state, keeps its boundary layers and
    // loads its main window.
    explicit Arranque(Programa& programa, QWidget* parent = nullptr);
    ~Arranque() override;

    // The load: runs the start-up. The minimum splash time is waited out
    // with a timer, so the rest of the start-up may run after this returns.
    void carrega();
    // The hand-over to the main window (the hidden "Ok").
    void Command1_Click();

    Desfecho desfecho() const { return desfecho_; }

    // Least splash time (tests and the benchmark set 0).
    void setTempoMinimoMs(int ms) { tempoMinimoMs_ = ms; }
    // What ends the program (exit code); QCoreApplication::exit by default.
    void setTerminaAplicacao(std::function<void(int)> f) { terminaAplicacao_ = std::move(f); }
    // What brings up the main window; by default it loads
    // CartLocalizacaoOcorrencias_light, re-initialises it with "0", shows it
    // and makes it topmost. Returns the window.
    void setAbreJanelaPrincipal(std::function<QWidget*()> f) { abreJanelaPrincipal_ = std::move(f); }

    // Form state.
    bool iniciado = false;
    std::int32_t msDecorridos = 0;

    // Controls.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;

signals:
    // The start-up has ended (desfecho() says how).
    void terminado();
    // What the first click and search read has been read ahead and handed
    // over (or dropped): from now on they do not wait for it.
    void leituraAntecipadaEntregue();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void progresso(int valor);
    void erro(int numero, const QString& descricao);
    void continuaArranque();
    // Milliseconds since the splash was first painted.
    std::int32_t decorrido() const;
    // Runs the rest of the start-up once the splash has been up its minimum time.
    void aguardaMinimo();
    void termina(Desfecho d, int codigo);
    // Shows the message with the critical icon and ends the program.
    void falhaFatal(const QString& texto, Desfecho d);

    Programa& programa_;
    Desfecho desfecho_ = Desfecho::EmCurso;
    int tempoMinimoMs_ = TEMPO_MINIMO_MS;
    std::function<void(int)> terminaAplicacao_;
    std::function<QWidget*()> abreJanelaPrincipal_;
    bool carregado_ = false;
    QElapsedTimer mostrado_; // from the first painting
    bool pintado_ = false;
    std::unique_ptr<place::Aquecimento> aquecimento_;
};

} // namespace vorn::app
