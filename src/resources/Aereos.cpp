#include "resources/Aereos.h"

#include "platform/Database.h"

#include <vector>

namespace vorn::recursos {

namespace {

// The kept rows copied: each copy counts one more user of the row's texts,
// whose counts lie apart in memory (just before the characters); they are
// asked for a few rows ahead of the copy rather than waited for one by one.
void copiaLinhas(const std::vector<Linha>& de, std::vector<Linha>& para)
{
    constexpr std::size_t ADIANTE = 8;
    const auto pede = [](const void* dados) { __builtin_prefetch(static_cast<const char*>(dados) - 16, 1); };
    para.reserve(para.size() + de.size());
    for (std::size_t i = 0; i < de.size(); ++i) {
        if (i + ADIANTE < de.size()) {
            pede(de[i + ADIANTE].texto.constData());
            pede(de[i + ADIANTE].subitens.constData());
        }
        para.push_back(de[i]);
    }
}

} // namespace

Lista listaAereos(const AbreBase& toponimia, bool avioes, bool helicopteros)
{
    // Captured so that the function object holds them without allocating.
    return preencheLista([&toponimia, avioes, helicopteros]() -> Lista {
        QString filtro =
            condicaoTipos(QStringLiteral("tipo"), QStringLiteral("a"), QStringLiteral("h"), avioes, helicopteros);
        if (!filtro.isEmpty()) filtro.prepend(QStringLiteral("WHERE "));
        const QString chave = QStringLiteral("recursos/aereos/") + filtro;
        static const QStringList TABELAS{QStringLiteral("aereos")};
        const QSqlDatabase bd = toponimia();
        // The rows of each filter kept for one version of the file.
        const std::shared_ptr<const std::vector<Linha>> linhas = guardado<std::vector<Linha>>(bd, TABELAS, chave, [&] {
            auto v = std::make_shared<std::vector<Linha>>();
            platform::percorre(
                bd,
                QStringLiteral("SELECT codigo, indicativo, modelo, rowid FROM aereos %1 ORDER BY rowid").arg(filtro),
                {}, [&](sqlite3_stmt* st) {
                    const QVariant codigo = platform::valorDaColuna(st, 0);
                    v->push_back({codigo,
                                  textoCelula(codigo),
                                  {platform::textoDaColuna(st, 1), platform::textoDaColuna(st, 2)},
                                  {},
                                  platform::valorDaColuna(st, 3)});
                });
            return v;
        });
        Lista l;
        l.efeito = Efeito::SemLinhas;
        copiaLinhas(*linhas, l.linhas);
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            l.colunas = {{QStringLiteral("ID"), Largura::parte(0.15)},
                         {QStringLiteral("indicativo"), Largura::parte(0.30)},
                         {QStringLiteral("modelo"), Largura::parte(0.45)}};
        }
        return l;
    });
}

} // namespace vorn::recursos
