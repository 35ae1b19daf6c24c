/*
 * Maps the engine preference to an engine; TwoStages, and any value the switch does not name, get
 * the two-stage engine.
 */
#include "Engine.h"

#include "convert/engines/DirectEngine.h"
#include "convert/engines/TwoStageEngine.h"

std::unique_ptr<TEngine> MakeEngine(TPreferences::TEngine kind, TRunServices& run) {
    switch (kind) {
    case TPreferences::Direct:
        return std::make_unique<TDirectEngine>(run);
    case TPreferences::TwoStages:
        break;
    }
    return std::make_unique<TTwoStageEngine>(run);
}
