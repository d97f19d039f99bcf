#pragma once

// A downloader kept for the automatic masks' model files; it has no fields
// or operations and nothing uses it, since no model is fetched at run time.

class KPFileDownloader {};
