#pragma once
// Root of objects that lists and maps hold by pointer (the original's TObject).
// Containers do not own what they hold unless they say so.

class TObject
{
public:
    virtual ~TObject() = default;
};
