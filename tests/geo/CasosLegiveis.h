#pragma once
// Readable values and case names in the geo tests' output.
#include "support/ImprimeQt.h"

#include <QString>

#include <cctype>
#include <ostream>
#include <string>

// Name of a parameterised case from its `nome`: letters and digits kept,
// anything else '_'.
struct NomeDoCaso {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        std::string n;
        for (char ch : std::string(info.param.nome)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    }
};
