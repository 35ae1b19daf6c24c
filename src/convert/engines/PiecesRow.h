#pragma once

struct TRowJob;
class TDirectEngine;
enum class TRowOutcome;

// A row of the direct engine made in pieces: encoders side by side, each on its own part of the range and
// fed by its own reader, the audio once for the whole range, and one join that copies it all into the
// output. A row too short to be worth it, or one that cannot be cut, is made in one pass.
class TPiecesRow {
public:
    TPiecesRow(TDirectEngine& engine, TRowJob& job) : FEngine(engine), FJob(job) {}
    TRowOutcome Convert();

private:
    TDirectEngine& FEngine;
    TRowJob& FJob;
};
