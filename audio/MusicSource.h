// CMusicSource: a whole music file read into memory and served like a file
// (read, tell, seek) to the Ogg decoder.
#pragma once
#include <cstdint>
#include <vector>

class CMusicSource {
public:
    static constexpr int kNameSize = 260;   // 259 characters and a terminator

    CMusicSource() = default;
    ~CMusicSource() { Close(); }
    CMusicSource(const CMusicSource&) = delete;
    CMusicSource& operator=(const CMusicSource&) = delete;

    // Reads the whole file (a data-file name): 0, or -1 for a null path, a
    // file that cannot be read (silently) or one too big for memory
    // ("ERROR in CMusicSource::Open(): Out of Memory!").
    int Open(const char* path);
    // Copies up to n bytes from the position on; sets the end flag when the
    // read reaches the end of the data. 0 for a null buffer, a closed source
    // or n <= 0.
    int Read(char* out, int n);
    int Tell() const { return m_nPosition; }
    // The origin is ignored: the position is set, limited to 0..size.
    int Seek(int position, int origin);
    void Close();

    bool IsOpen() const { return m_bOpen; }
    bool IsEnd() const { return m_bEnd; }
    int Size() const { return m_nSize; }

private:
    char m_szName[kNameSize] = "";
    int32_t m_nSize = 0;
    std::vector<uint8_t> m_Data;
    int32_t m_nPosition = 0;
    bool m_bOpen = false;
    bool m_bEnd = false;
};
