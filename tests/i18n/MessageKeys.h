/*
 * Two fixed tables that the translation checks compare catalogues against: the 61 message keys and
 * the six language codes that have a shipped catalogue. Keys are matched as exact text, as
 * TranslationTest shows with "install now" failing to match "Install Now". Case, punctuation,
 * spacing and placeholders such as %s, %1 and %2 must therefore be the program's exact bytes.
 */
#pragma once
// The message keys the program and its layouts use, in the order of the
// program's own list. Every shipped catalogue must translate all of them.

#include <array>
#include <string_view>

namespace rwtest {

// The size 61 is part of the type. A key added without raising it fails to compile, and a key
// removed without lowering it leaves an empty string_view at the end. Adjacent string literals
// join into a single key, so each entry split over several lines above is still one key.
inline constexpr std::array<std::string_view, 61> kProgramKeys = {
    "Install Now",
    "I have read and accept",
    "EULA",
    "and",
    "Privacy Policy",
    "Custom Installation",
    "Language",
    "Installation Path",
    "Agree to participate in Customer Experience Improvement Program",
    "Make Movies Easy",
    "From the first scene to the last.",
    "Please check the network connection.",
    "Corvanta Reelwright",
    "Create & edit your videos just in minutes.",
    "Installation Complete",
    "Installation failed",
    "Failed to install Corvanta Reelwright to your computer.",
    "Start Now",
    "Download failed",
    "Offline download",
    "Retry",
    "Quit",
    "Quick Start, No Hassle",
    "Flexible Editing Options",
    "Advanced Multi-Track Editing",
    "Kickstart your creativity with stunning templates or dive into custom editing-fast and easy!",
    "Split, trim, crop, and rotate with precision. Adjust colors, change speed, and perfect your "
    "aspect ratio in "
    "seconds!",
    "Unleash your imagination by layering pictures, videos, audio, text, effects, and animations "
    "seamlessly on "
    "multiple tracks!",
    "Installation",
    "Setup",
    "Setup needs to uninstall the previous installation of Corvanta Reelwright first. Do you like "
    "to continue?",
    "caution:never install the software on the drive that contains lost data.this may cause disk "
    "overwrite and "
    "permanent data loss!!!",
    "Yes",
    "No",
    "Quit installation",
    "Are you sure you want to quit installation?",
    "Warning",
    "Are you sure you're going to continue?",
    "Close",
    "Quit setup and start Corvanta Clipmorph immediately.",
    "Later On",
    "Downloading...",
    "Installing...",
    "Please wait a moment...",
    "Calculating...",
    "Time left: %s",
    "Download stalled, waiting for data...",
    "Select the path:",
    "A folder name cannot contain \" < > | ? * or control characters.",
    "Corvanta Reelwright Setup",
    "Quit Corvanta Reelwright Setup",
    "Close Corvanta Reelwright Setup",
    "Previous installation of Corvanta Reelwright",
    "Installation folder of Corvanta Reelwright",
    "The installer was not run because its signature could not be verified.",
    "The installer could not be started.",
    "The installer ended with exit code %s.",
    "Details are in the log: %s",
    "The download could not be saved",
    "The folder %1 has too little free space or cannot be written to. The download needs %2 there. "
    "Free up space or check the folder, then click Retry.",
    "The download server could not deliver the file. Please try again later, or download the "
    "installer manually.",
};

// The languages with a catalogue; English is the keys themselves.
inline constexpr std::array<std::string_view, 6> kCatalogueCodes = {"de", "fr", "es",
                                                                    "it", "ja", "zh_CN"};

}  // namespace rwtest
