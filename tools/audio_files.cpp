/*
 * Reads audio files into float buffers and writes rendered audio out, both through libsndfile's
 * virtual I/O, so the library works on JUCE streams the caller opened. Reading first checks WAV
 * and AIFF chunk sizes against the stream's length, then decodes in blocks of 8192 frames, growing
 * the buffer as needed and refusing more than the caller's frame limit. Writing picks the sample
 * subtype from the requested bit depth, tracks the furthest byte written as the file's length, and
 * keeps a copy of the first 128 bytes so a float WAV header can be patched after the library
 * closes the file. An AudioFileWriter is opened by its constructor, fed by write and ended by
 * finish; once finish has run, or if opening failed, write and finish only return an error.
 */
#include "audio_files.h"

#include <sndfile.h>

#include <cstring>

namespace quelvane::render
{

namespace
{
    //==============================================================================
    // The library reads and writes through these, so a file is reached as the caller opened it and a
    // fuzzer's bytes are read where they are.
    sf_count_t inputLength (void* user) { return static_cast<juce::InputStream*> (user)->getTotalLength(); }
    sf_count_t inputTell (void* user) { return static_cast<juce::InputStream*> (user)->getPosition(); }

    // Seeks from the start, the current position or the stream's end, as the library asks. A
    // target before the start gives -1; otherwise the return is the position the stream reports
    // afterwards, not the requested target.
    sf_count_t inputSeek (sf_count_t offset, int whence, void* user)
    {
        auto& in = *static_cast<juce::InputStream*> (user);
        const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength()
                                                                                     : 0;
        if (base + offset < 0)
            return -1;
        in.setPosition (base + offset);
        return in.getPosition();
    }

    sf_count_t inputRead (void* ptr, sf_count_t count, void* user)
    {
        auto& in = *static_cast<juce::InputStream*> (user);
        sf_count_t done = 0;
        while (done < count)
        {
            // InputStream::read takes an int count, so a large request is read in parts of at most
            // 1 GiB: a 3 GiB request becomes three reads. The first read giving zero or less ends
            // the loop, and the bytes gathered so far are returned.
            const auto part = static_cast<int> (juce::jmin<sf_count_t> (count - done, 1 << 30));
            const int got = in.read (static_cast<char*> (ptr) + done, part);
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }

    // The stream is only read, so any write the library attempts reports zero bytes written.
    sf_count_t noWrite (const void*, sf_count_t, void*) { return 0; }

    //==============================================================================
    enum class ChunkCheck
    {
        fits,
        chunkTooLong,
        dataCut
    };

    juce::uint32 readSize (juce::InputStream& in, bool bigEndian)
    {
        // The cast to unsigned keeps a size field with its top bit set as a large positive count,
        // which the caller then compares against the bytes left.
        return static_cast<juce::uint32> (bigEndian ? in.readIntBigEndian() : in.readInt());
    }

    // A chunk that claims more than the file holds is refused before the library sees it, whatever it
    // would make of it; and audio data cut short, which would read as a shorter file without a word.
    // RIFF and RF64 (WAV) count in little-endian bytes, FORM (AIFF) in big-endian ones.
    ChunkCheck checkChunks (juce::InputStream& in)
    {
        const auto total = in.getTotalLength();
        const auto start = in.getPosition();
        // Fewer than 12 bytes cannot hold a container id, size and kind; such input is passed on
        // for the library to reject.
        if (total < 12)
            return ChunkCheck::fits;
        char container[4] {}, kind[4] {};
        in.read (container, 4);
        const bool isRiff = std::memcmp (container, "RIFF", 4) == 0;
        const bool isRf64 = std::memcmp (container, "RF64", 4) == 0;
        const bool isForm = std::memcmp (container, "FORM", 4) == 0;
        // The container's own size field is skipped: only the inner chunks are measured against
        // the real length.
        in.readInt();
        in.read (kind, 4);
        const bool wave = (isRiff || isRf64) && std::memcmp (kind, "WAVE", 4) == 0;
        const bool aiff = isForm && (std::memcmp (kind, "AIFF", 4) == 0 || std::memcmp (kind, "AIFC", 4) == 0);
        // Any other container, or a RIFF or FORM of another kind, passes unchecked.
        auto result = ChunkCheck::fits;
        if (wave || aiff)
        {
            const char* dataId = wave ? "data" : "SSND";
            // Walks chunk headers from byte 12 for as long as a whole eight-byte header (id and
            // size) remains.
            while (in.getPosition() + 8 <= total)
            {
                char id[4] {};
                in.read (id, 4);
                const auto size = static_cast<juce::int64> (readSize (in, aiff));
                // For example, with 1000 bytes in all and the position at 100 after a header, a
                // size of 2000 exceeds the 900 left.
                if (size > total - in.getPosition())
                {
                    // RF64 keeps the real data size elsewhere; the library checks it against the file.
                    if (std::memcmp (id, dataId, 4) != 0)
                        result = ChunkCheck::chunkTooLong;
                    else if (! isRf64)
                        result = ChunkCheck::dataCut;
                    break;
                }
                // Chunks are padded to an even length, so a chunk of size 7 is followed by one pad
                // byte and the next header starts 8 bytes on.
                in.setPosition (in.getPosition() + size + (size & 1));
            }
        }
        // Puts the stream back where it was, so the library starts reading from the same point the
        // caller handed over.
        in.setPosition (start);
        return result;
    }

    // Pairs a library major format with the name shown to users; a null name (WAVEX) is accepted
    // when reading but not listed on its own.
    struct ReadableFormat
    {
        int major;
        const char* name;
    };

    // What the renderer takes in; the library knows more formats, raw ones among them, that nobody
    // hands a reverb.
    const ReadableFormat readableFormats[] = {
        { SF_FORMAT_WAV, "WAV" },
        { SF_FORMAT_WAVEX, nullptr },
        { SF_FORMAT_RF64, "RF64" },
        { SF_FORMAT_AIFF, "AIFF" },
        { SF_FORMAT_FLAC, "FLAC" },
        { SF_FORMAT_OGG, "Ogg Vorbis, Opus" },
        { SF_FORMAT_MPEG, "MP3" },
    };

    bool libraryReads (int major)
    {
        int count = 0;
        // Asks the linked library for its major formats at run time and scans them by index, so a
        // format it lacks is neither listed nor reported as readable.
        sf_command (nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof (count));
        for (int i = 0; i < count; ++i)
        {
            SF_FORMAT_INFO info {};
            info.format = i;
            sf_command (nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof (info));
            if (info.format == major)
                return true;
        }
        return false;
    }

    // Samples stored as they are (not FLAC's PCM subtypes, which are compressed).
    bool isUncompressed (int major, int subtype)
    {
        // Compressed containers are excluded whatever subtype they report; only the raw sample
        // subtypes below get readAudioStream's checks against the header's frame count.
        if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG)
            return false;
        switch (subtype)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
                return true;
            default:
                return false;
        }
    }

    // 16, 24 or 32 (floating point): the nearest a written file offers to what the input holds.
    int bitsFollowing (int subtype)
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_24:
                return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
            case SF_FORMAT_VORBIS:
            case SF_FORMAT_OPUS:
            case SF_FORMAT_MPEG_LAYER_I:
            case SF_FORMAT_MPEG_LAYER_II:
            case SF_FORMAT_MPEG_LAYER_III:
                return 32; // decoded as floating point
            default:
                // 8-bit PCM and any subtype not listed also count as 16.
                return 16;
        }
    }

    // Closes the library handle on every return path of readAudioStream, including the error
    // returns after opening.
    struct SoundFile
    {
        SNDFILE* file = nullptr;
        ~SoundFile()
        {
            if (file != nullptr)
                sf_close (file);
        }
    };

    bool writable (const OutputFormat& format)
    {
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 2;
        // Asks whether the library can write this format at all, described as 48 kHz stereo; a
        // format without its own subtype is tried as 16-bit PCM.
        info.format = format.major | (format.subtype != 0 ? format.subtype : SF_FORMAT_PCM_16);
        return sf_format_check (&info) != 0;
    }
} // namespace

//==============================================================================
juce::String readableFormatNames()
{
    juce::StringArray names;
    // Names come in table order, skipping formats the library lacks.
    for (const auto& format : readableFormats)
        if (format.name != nullptr && libraryReads (format.major))
            names.add (format.name);
    return names.joinIntoString (", ");
}

juce::String readAudioStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file, const juce::String& role,
                              AudioData& audio, juce::int64 maxFrames)
{
    // Returns an empty string on success; otherwise a message naming the role and the file's full
    // path.
    const auto named = ": " + file.getFullPathName();
    if (stream == nullptr)
        return "cannot read " + role + " file" + named;
    const auto chunks = checkChunks (*stream);
    if (chunks == ChunkCheck::chunkTooLong)
        return role + " file is damaged: a chunk is longer than the file" + named;
    if (chunks == ChunkCheck::dataCut)
        return role + " file is shorter than its header says" + named;

    // Fields in libsndfile's order: length, seek, read, write, tell.
    SF_VIRTUAL_IO io { inputLength, inputSeek, inputRead, noWrite, inputTell };
    SF_INFO info {};
    SoundFile sound { sf_open_virtual (&io, SFM_READ, &info, stream.get()) };
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // A file the library can open but in a format outside readableFormats is refused like one it
    // cannot read.
    const bool known = std::any_of (std::begin (readableFormats), std::end (readableFormats), [major] (const auto& f) { return f.major == major; });
    if (sound.file == nullptr || ! known)
        return role + " file is not a readable " + readableFormatNames().replace (", Ogg", " or Ogg") + " file" + named;
    if (info.channels < 1 || info.channels > 2)
        return role + " file must be mono or stereo, not " + juce::String (info.channels) + " channels" + named;
    if (info.samplerate < 8000 || info.samplerate > 768000)
        return role + " file has an unsupported sample rate, " + juce::String (info.samplerate) + named;

    // A header can promise any length. Stored samples take at least a byte a frame, so a few corrupt
    // bytes cannot ask for gigabytes; compressed ones are kept as they are decoded.
    const bool stored = isUncompressed (major, subtype);
    const auto fileBytes = stream->getTotalLength();
    if (stored && info.frames > maxFrames)
        return role + " file is too long" + named;
    if (stored && info.frames > fileBytes)
        return role + " file is shorter than its header says" + named;
    // For compressed input the first allocation is bounded by the file's bytes and the limit: a
    // header claiming 10 million frames in a 200000-byte file with a 5 million limit starts with
    // 200000 frames, grown later as decoding needs.
    const auto expected = stored ? info.frames : juce::jmin<juce::int64> (info.frames, fileBytes, maxFrames);

    auto& samples = audio.samples;
    samples.setSize (info.channels, static_cast<int> (juce::jmax<juce::int64> (expected, 1)));
    constexpr int chunkFrames = 8192;
    std::vector<float> interleaved (static_cast<size_t> (chunkFrames * info.channels));
    juce::int64 frames = 0;
    for (;;)
    {
        // Stored formats read exactly the header's frame count; compressed ones read until the
        // library returns no more.
        const auto wanted = stored ? juce::jmin<juce::int64> (chunkFrames, info.frames - frames) : chunkFrames;
        if (wanted <= 0)
            break;
        const auto got = sf_readf_float (sound.file, interleaved.data(), wanted);
        if (got <= 0)
            break;
        // The limit applies to frames actually decoded, the only bound compressed input has.
        if (frames + got > maxFrames)
            return role + " file is too long" + named;
        // Grows to twice the frames needed, capped at the limit, keeping what is already there: an
        // 8192-frame buffer that must hold 16384 becomes 32768.
        if (frames + got > samples.getNumSamples())
            samples.setSize (info.channels, static_cast<int> (juce::jmin<juce::int64> (maxFrames, (frames + got) * 2)), true, false, false);
        for (int c = 0; c < info.channels; ++c)
        {
            auto* out = samples.getWritePointer (c, static_cast<int> (frames));
            for (sf_count_t i = 0; i < got; ++i)
                out[i] = interleaved[static_cast<size_t> (i * info.channels + c)];
        }
        frames += got;
    }
    // A decode failure also ends the loop as an end of data would; the library's error state tells
    // the two apart.
    if (sf_error (sound.file) != SF_ERR_NO_ERROR)
        return "reading the " + role + " file's samples failed" + named + " (" + sf_strerror (sound.file) + ")";
    // A stored file whose data ends before the header's count is an error, not a shorter result.
    if (stored && frames < info.frames)
        return role + " file is shorter than its header says" + named;
    // Trims to the frames actually read, keeping the allocation.
    samples.setSize (info.channels, static_cast<int> (frames), true, false, true);
    audio.sampleRate = info.samplerate;
    // Recorded for bitsWritten, which uses it when the output should follow the input's precision.
    audio.bitsPerSample = bitsFollowing (subtype);
    return {};
}

//==============================================================================
const std::vector<OutputFormat>& outputFormats()
{
    // Built once, on the first call, keeping in table order only the formats the linked library
    // can write.
    static const auto formats = [] {
        const OutputFormat all[] = {
            { "WAV", "wav", SF_FORMAT_WAV, 0, true, true },
            { "RF64", "rf64", SF_FORMAT_RF64, 0, true, true },
            { "AIFF", "aif aiff", SF_FORMAT_AIFF, 0, true, true },
            { "FLAC", "flac", SF_FORMAT_FLAC, 0, false, true },
            { "Ogg Vorbis", "ogg oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false, false },
            { "Opus", "opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, false, false },
            { "MP3", "mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, false, false },
        };
        std::vector<OutputFormat> built;
        for (const auto& format : all)
            if (writable (format))
                built.push_back (format);
        return built;
    }();
    return formats;
}

std::optional<OutputFormat> outputFormatFor (const juce::File& file)
{
    // The extension is compared without its dot and in lower case: "Take.AIF" gives "aif", which
    // the AIFF entry lists. The first format listing it wins; a file without an extension matches
    // none.
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    if (extension.isNotEmpty())
        for (const auto& format : outputFormats())
            if (juce::StringArray::fromTokens (format.extensions, " ", {}).contains (extension))
                return format;
    return std::nullopt;
}

std::optional<int> bitsWritten (const OutputFormat& format, int bits, int inputBits)
{
    // Formats with a fixed subtype take only a bit depth of 0, and report 0.
    if (format.subtype != 0)
        return bits == 0 ? std::optional<int> (0) : std::nullopt;
    if (bits == 0)
    {
        // Following the input: the nearest the format holds.
        if (inputBits == 32 && ! format.float32)
            return format.pcm24 ? 24 : 16;
        return inputBits;
    }
    // An explicit 24 or 32 the format cannot hold is refused; any other value passes through as
    // asked.
    if ((bits == 32 && ! format.float32) || (bits == 24 && ! format.pcm24))
        return std::nullopt;
    return bits;
}

//==============================================================================
struct AudioFileWriter::Io
{
    std::unique_ptr<juce::OutputStream> stream;
    juce::int64 end = 0; // the furthest byte written: the file's length
    char head[128] {}; // the header as last written

    // The library's float WAV header lacks the extension size every non-PCM format carries, which
    // sox warns about. Its padding chunk before the data gives the two bytes, so nothing moves.
    bool giveFloatHeaderItsExtensionSize()
    {
        juce::MemoryInputStream in (head, sizeof (head), false);
        char id[4];
        // Reads a chunk id and size from the copied header and returns the size if the id matches
        // and the size equals the expected one (0 accepts any size); otherwise 0.
        auto next = [&] (const char* expected, juce::uint32 size) {
            in.read (id, 4);
            const auto actual = static_cast<juce::uint32> (in.readInt());
            return std::memcmp (id, expected, 4) == 0 && (size == 0 || actual == size) ? actual : 0u;
        };
        // Offsets follow the layout checked: 12 bytes of RIFF header, then fmt's 8-byte header and
        // 16-byte body put fact at 36, fact's 8 plus 4 put PAD at 48, and PAD's body starts at 56.
        in.setPosition (12);
        // Format tag 3 is the WAV code for floating point samples; any other header is left as the
        // library wrote it.
        if (next ("fmt ", 16) == 0 || in.readShort() != 3)
            return true; // not the plain float header: nothing to give
        in.setPosition (36);
        if (next ("fact", 4) == 0)
            return true;
        in.setPosition (48);
        const auto padding = next ("PAD ", 0);
        // The padding must spare two bytes and end within the 128 copied bytes.
        if (padding < 2 || 56 + padding > sizeof (head))
            return true;

        // Rebuilds bytes from 12 onward with the same length: with padding 20, fmt 24 + fact 12 +
        // PAD 28 = 64 bytes become fmt 26 + fact 12 + PAD 26 = 64, so the data chunk stays where
        // it was.
        juce::MemoryOutputStream out;
        out.write ("fmt ", 4);
        out.writeInt (18);
        out.write (head + 20, 16);
        out.writeShort (0);
        out.write (head + 36, 12);
        out.write ("PAD ", 4);
        out.writeInt (static_cast<int> (padding - 2));
        out.writeRepeatedByte (0, padding - 2);
        // Returns false only if the output stream refuses the seek or the write.
        return stream->setPosition (12) && stream->write (out.getData(), out.getDataSize());
    }

    // The static callbacks recover the Io from the library's user pointer; read always returns 0,
    // as the file is opened only for writing.
    static Io& of (void* user) { return *static_cast<Io*> (user); }
    // Reports the furthest byte written, so seeking back to rewrite the header does not shorten
    // the file the library sees.
    static sf_count_t length (void* user) { return of (user).end; }
    static sf_count_t tell (void* user) { return of (user).stream->getPosition(); }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& io = of (user);
        const auto base = whence == SEEK_CUR ? io.stream->getPosition() : whence == SEEK_END ? io.end
                                                                                             : 0;
        // A target before the start, or one the stream refuses, returns -1.
        if (base + offset < 0 || ! io.stream->setPosition (base + offset))
            return -1;
        return io.stream->getPosition();
    }

    static sf_count_t write (const void* ptr, sf_count_t count, void* user)
    {
        auto& io = of (user);
        const auto at = io.stream->getPosition();
        // A failed write returns 0 so the library records an error.
        if (! io.stream->write (ptr, static_cast<size_t> (count)))
            return 0;
        // Bytes landing within the first 128 are mirrored into head: a 44-byte header written at 0
        // is copied whole, a 64-byte write at 100 copies its first 28.
        if (at < static_cast<juce::int64> (sizeof (io.head)))
            std::memcpy (io.head + at, ptr, static_cast<size_t> (juce::jmin<juce::int64> (count, static_cast<juce::int64> (sizeof (io.head)) - at)));
        io.end = juce::jmax (io.end, io.stream->getPosition());
        return count;
    }
};

AudioFileWriter::AudioFileWriter (std::unique_ptr<juce::OutputStream> stream, const OutputFormat& format, double sampleRate,
                                  int numChannels, int bits, juce::int64 frames)
    : io (std::make_unique<Io>()), channels (numChannels)
{
    // The subtype comes from bits only when the format has none; integer and wavFloat are kept for
    // write and finish.
    io->stream = std::move (stream);
    int major = format.major;
    int subtype = format.subtype;
    if (subtype == 0)
    {
        subtype = bits == 32 ? SF_FORMAT_FLOAT : bits == 24 ? SF_FORMAT_PCM_24
                                                            : SF_FORMAT_PCM_16;
        integer = bits != 32;
        wavFloat = major == SF_FORMAT_WAV && ! integer;
        // Past 4 GiB a WAV file's sizes no longer fit its header: RF64 keeps them in a chunk of its own.
        const auto dataBytes = frames * numChannels * (bits / 8);
        if ((major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) && dataBytes > 0xffffffffLL - 1024)
            major = SF_FORMAT_RF64;
    }

    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = numChannels;
    info.format = major | subtype;
    SF_VIRTUAL_IO vio { Io::length, Io::seek, Io::read, Io::write, Io::tell };
    // Checked before opening so an unsupported channel count or rate gets a message naming both.
    // Errors are kept in openError rather than thrown; write and finish return it.
    if (sf_format_check (&info) == 0)
    {
        openError = juce::String (format.name) + " cannot hold " + juce::String (numChannels) + " channels at " + juce::String (info.samplerate) + " Hz";
        return;
    }
    file = sf_open_virtual (&vio, SFM_WRITE, &info, io.get());
    if (file == nullptr)
    {
        // With no handle, the library reports the error of the failed open.
        openError = sf_strerror (nullptr);
        return;
    }
    auto* sound = static_cast<SNDFILE*> (file);
    // Out-of-range samples saturate instead of wrapping round; no PEAK chunk, which few readers know.
    sf_command (sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command (sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioFileWriter::~AudioFileWriter()
{
    if (file != nullptr)
        sf_close (static_cast<SNDFILE*> (file));
}

juce::String AudioFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (file == nullptr)
        return openError.isNotEmpty() ? openError : "the file is closed";
    // Interleaves the first numSamples of each channel into a buffer reused across calls.
    interleaved.resize (static_cast<size_t> (numSamples * channels));
    for (int c = 0; c < channels; ++c)
    {
        const auto* in = block.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i * channels + c)] = integer && std::isnan (in[i]) ? 0.0f : in[i];
    }
    auto* sound = static_cast<SNDFILE*> (file);
    // A short write returns the library's own message.
    if (sf_writef_float (sound, interleaved.data(), numSamples) != numSamples)
        return sf_strerror (sound);
    return {};
}

juce::String AudioFileWriter::finish (juce::int64& bytes)
{
    if (file == nullptr)
        return openError.isNotEmpty() ? openError : "the file is closed";
    // The handle is cleared first, so any later write or finish reports the file closed.
    auto* sound = static_cast<SNDFILE*> (std::exchange (file, nullptr));
    sf_write_sync (sound);
    // The error is taken before sf_close, which frees the handle.
    const auto status = sf_error (sound);
    const juce::String message = status != SF_ERR_NO_ERROR ? sf_strerror (sound) : "";
    if (sf_close (sound) != 0 && message.isEmpty())
        return "closing the file failed";
    if (message.isNotEmpty())
        return message;
    // The patch comes after closing, since the library writes its final header on close and would
    // overwrite it.
    if (wavFloat && ! io->giveFloatHeaderItsExtensionSize())
        return "rewriting the header failed";
    io->stream->flush();
    // bytes is set only on success, to the furthest byte written.
    bytes = io->end;
    return {};
}

} // namespace quelvane::render
