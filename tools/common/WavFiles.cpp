/*
 * Reads a whole WAV file into a buffer, with its sample rate, and writes a buffer out as a 32-bit
 * WAV, both through JUCE's WavAudioFormat.
 */
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool WavFiles::read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // Passing true hands the stream to the reader, which deletes it even when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return false;

    // Sized to the file's channels and length, so one read fills it all.
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    sampleRate = reader->sampleRate;
    return reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
}

bool WavFiles::write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Deleted first because createOutputStream would otherwise append to an existing file.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                                                          (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
