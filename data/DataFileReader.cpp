#include "data/DataFileReader.hpp"

#include <new>

namespace data {

bool DataFileReader::Feed(std::string_view block)
{
    if (Stopped)
        return false;
    Scanner.Feed(block);
    DataFileScanner::Token token;
    while (!Stopped && Scanner.Next(token))
        Take(token);
    if (Scanner.Ended())
        Stopped = true;
    return !Stopped;
}

void DataFileReader::Finish()
{
    DataFileScanner::Token token;
    if (!Stopped && Scanner.Finish(token))
        Take(token);
    Stopped = true;
}

void DataFileReader::Fail(ReadProblem problem, int systemError)
{
    Stopped = true;
    Result.Problem = problem;
    Result.SystemError = systemError;
}

void DataFileReader::Cut(std::uint64_t bytesRead, std::uint64_t bytesAtOpen)
{
    Fail(ReadProblem::Truncated);
    Result.BytesRead = bytesRead;
    Result.BytesAtOpen = bytesAtOpen;
}

void DataFileReader::Take(const DataFileScanner::Token& token)
{
    const real::ParseResult value = real::ParseToken(token.Text);
    if (!value.Ok()) {
        Stopped = true;
        Result.Problem = ReadProblem::BadToken;
        Result.TokenError = value.Error;
        Result.Line = token.Line;
        Result.TokenLength = token.Length;
        Result.Token.assign(token.Text);
        return;
    }
    if (!HavePendingX) {
        PendingX = value.Value;
        HavePendingX = true;
        return;
    }
    try {
        Target.push_back(DataPoint { PendingX, value.Value });
    } catch (const std::bad_alloc&) {
        // push_back leaves the list as it was: every point before this one stays.
        Fail(ReadProblem::OutOfMemory);
        return;
    }
    HavePendingX = false;
}

ReadOutcome ReadDataBytes(std::string_view bytes, data::Points& points)
{
    DataFileReader reader(points);
    if (reader.Feed(bytes))
        reader.Finish();
    return reader.Outcome();
}

}  // namespace data
