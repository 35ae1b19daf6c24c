#pragma once

#include <cstdint>
#include <vector>

// A cell's playing time in seconds, as the cell table gives it: BCD hours, minutes and seconds, and BCD
// frames at the rate the frame byte's top two bits name (1: 25, 3: 30000/1001; another rate counts no frames).
double CellSeconds(uint8_t hour, uint8_t minute, uint8_t second, uint8_t frames);

// One entry of a program chain's cell table, as far as times go.
struct TCellTime {
    double Seconds = 0;
    bool AngleBlockFirst = false; // the first cell of an angle block
    bool AngleBlockLast = false;  // the last cell of an angle block
};

// Where each program of a chain begins, seconds from the chain's start, and last the chain's end, as the
// player times them: an angle block plays once, for as long as its first cell lasts. programMap holds each
// program's first cell, numbered from 1. Empty when the programs' cells are not in order (a damaged table):
// a first cell outside the table, or one not after the previous program's.
std::vector<double> ProgramSeconds(const std::vector<TCellTime>& cells, const std::vector<uint8_t>& programMap);
