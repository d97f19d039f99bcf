#pragma once

// The foundation layer's classes, for headers that only name them (pointers,
// references, declarations). Include the class's own header to use it.

namespace plat {

class Analytics;
class Archivable;
class ArchiveClassRegistry;
class ArchiveItem;
struct ArchiveItemDictionary;
class AtomicFile;
class AtomicFileStream;
class Base64;
struct BuildInfo;
class Bundle;
class Clock;
class CloudStore;
class CrashReporter;
struct Date;
class DeadlineList;
class DispatchOnce;
class DispatchQueue;
class DisplayLink;
class FileUtils;
class Json;
class KeyedArchiver;
class KeyedUnarchiver;
struct NetworkInterface;
struct Notification;
class NotificationCenter;
class Paths;
class PropertyList;
class Reachability;
class RunLoop;
struct RunLoopEventSource;
class Semaphore;
class Timer;
class URLComponents;
struct URLError;
struct URLRequest;
struct URLResponse;
class URLSession;
struct URLSessionConfiguration;
class URLSessionTask;
struct URLSessionTaskProgress;
class URLTransferEngine;
class UUID;
class Value;
class ValueDictionary;
class VirtualClock;
class WorkerPool;
class ZipArchive;

}  // namespace plat
