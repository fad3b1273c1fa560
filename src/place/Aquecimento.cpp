#include "place/Aquecimento.h"

#include "place/Localizacao.h"
#include "platform/Database.h"

#include <QMetaObject>
#include <QSqlQuery>

#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace vorn::place {

struct Aquecimento::Leitura {
    QString ligacao;
    platform::InstantaneoTabelas antes;
    std::vector<platform::GuardadoSolto> itens; // written by the thread before it ends
    std::function<void(int)> pronto;
};

Aquecimento::Aquecimento(const QSqlDatabase& bd, std::function<void(int)> pronto)
    : leitura_(std::make_unique<Leitura>())
{
    leitura_->ligacao = bd.connectionName();
    // Taken before any reading: a write from now on keeps its tables' items out.
    leitura_->antes = platform::InstantaneoTabelas(bd);
    leitura_->pronto = std::move(pronto);
    const QString caminho = bd.databaseName();
    const QString nome = QStringLiteral("vorn-aquece:%1").arg(quintptr(this), 0, 16);
    thread_ = std::thread([this, caminho, nome] {
        try {
            const QSqlDatabase propria = platform::abreLigacaoDaThread(caminho, nome);
            // Whole tables read once, in order: a small page cache will do.
            QSqlQuery(propria).exec(QStringLiteral("PRAGMA cache_size = -256"));
            aqueceLocalizacao(propria);
            leitura_->itens = platform::largaGuardados(propria);
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        } catch (const std::exception&) {
            // Nothing read ahead: the first use reads it, and tells.
        }
        if (QSqlDatabase::contains(nome)) platform::fechaLigacaoDaThread(nome);
        QMetaObject::invokeMethod(
            &contexto_, [this] { entrega(); }, Qt::QueuedConnection);
    });
    // A first use of the connection before the hand-over waits for it rather
    // than reading everything a second time.
    platform::defineLeituraAntecipada(leitura_->ligacao, [this] { entrega(); });
}

Aquecimento::~Aquecimento()
{
    if (!terminado_) platform::defineLeituraAntecipada(leitura_->ligacao, {});
    if (thread_.joinable()) thread_.join();
}

void Aquecimento::entrega()
{
    if (terminado_) return;
    if (thread_.joinable()) thread_.join();
    terminado_ = true;
    platform::defineLeituraAntecipada(leitura_->ligacao, {});
    int n = 0;
    const QSqlDatabase bd = QSqlDatabase::database(leitura_->ligacao, false);
    if (bd.isOpen()) n = platform::acolheGuardados(bd, std::move(leitura_->itens), leitura_->antes);
    leitura_->itens.clear();
    if (leitura_->pronto) leitura_->pronto(n);
}

} // namespace vorn::place
