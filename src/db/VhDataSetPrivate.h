#pragma once
// What the units of the data set share beyond its header: the converter of a
// result column and the size of the buffer's chunks.

#include "db/VhFieldValues.h"

// Rows are kept in chunks of this many.
inline constexpr int VhDataSetChunkRows = 1024;

// How the fetched values of one result column become the stored form of its
// field (VhDataSetBuffer.cpp), chosen when the fields are set up
// (VhDataSetColumns.cpp).
struct TVhCustomDataSet::TConverter {
    enum Kind : unsigned char { AsIs, String, Text, Integer, BigInt, Boolean, DateTime, Float, Bytes };
    Kind kind = AsIs;
    bool trim = false;
    QString lastText; // DateTime: the last text converted, and its value
    QVariant lastValue;
    // String: the last distinct values of a column with few different
    // values (codes, states, cities) are shared by the rows that hold them,
    // so the buffer keeps one copy.  Columns where this rarely helps stop
    // trying after a while.
    static constexpr int kRecent = 4;
    QString recent[kRecent];
    int next = 0;
    int tried = 0;
    int shared = 0;
    bool share = true;
};
