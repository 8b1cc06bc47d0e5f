// SPDX-License-Identifier: Apache-2.0
#pragma once

// Location tags of the error report, each with its trailing space.
namespace LocationTag
{
// Each tag is joined directly to "at line N" in the report, so its trailing space is the only
// separator. The text is shown to the user as it stands, and changing it changes only that report.
constexpr const char* FormLoad = "in Tavrino2021/08/31.Form1.Form_Load ";
constexpr const char* HelpBox = "in Tavrino2021/08/31.Form1.PushButton4_Click ";
constexpr const char* ScanRun = "in Tavrino2021/08/31.Form1.PushButton2_Click ";
constexpr const char* DecodeZbar = "in Tavrino2021/08/31.Form1.DecodeZbar ";
constexpr const char* DecodeThoughtWorks = "in Tavrino2021/08/31.Form1.DecodeThoughtWorks ";
constexpr const char* AddFiles = "in Tavrino2021/08/31.Form1.PushButton1_Click ";
constexpr const char* ClearImageList = "in Tavrino2021/08/31.Form1.PushButton5_Click ";
constexpr const char* FolderCollection = "in Tavrino2021/08/31.Form1.PushButton3_Click ";
constexpr const char* FolderWalk = "in Pelgrun2021/08/31.AddFolder.GetSubDirectories2016 ";
constexpr const char* LoadSamples = "in Tavrino2021/08/31.Form1.PushButton6_Click ";
constexpr const char* SaveResultsText = "in Tavrino2021/08/31.Form1.PushButton7_Click ";
constexpr const char* CopyResults = "in Tavrino2021/08/31.Form1.PushButton18_Click ";
constexpr const char* ClearResults = "in Tavrino2021/08/31.Form1.PushButton8_Click ";
constexpr const char* SpreadsheetExport = "in Tavrino2021/08/31.Form1.PushButton13_Click ";
} // namespace LocationTag
