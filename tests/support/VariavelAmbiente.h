#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vorn::teste {

// An environment variable set for a scope, then put back as it was.
class VariavelAmbiente {
public:
    VariavelAmbiente(const char* nome, const QByteArray& valor)
        : nome_(nome), antes_(qgetenv(nome)), tinha_(qEnvironmentVariableIsSet(nome))
    {
        qputenv(nome, valor);
    }
    ~VariavelAmbiente()
    {
        if (tinha_)
            qputenv(nome_, antes_);
        else
            qunsetenv(nome_);
    }
    VariavelAmbiente(const VariavelAmbiente&) = delete;
    VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
    const char* nome_;
    QByteArray antes_;
    bool tinha_;
};

} // namespace vorn::teste
