// What the tag reader keeps for one page life: the tags parsed from files, the records known from
// the database with their cover addresses, and the database's connection and queues. The app makes
// one when the page loads and hands it down (tagContext for the components); a test makes its own,
// and a second one over the same database is what a reload of the page finds.
import { createKnownRecords, droppedRecordsOf, type KnownRecords } from "./metadataCache";
import { createMetadataDatabase, type MetadataDatabase } from "./metadataDatabase";
import type { ParsedTags } from "./readEmbeddedTags";

export interface TagState {
  readonly parsed: ParsedTags;
  readonly records: KnownRecords;
  readonly database: MetadataDatabase;
}

export function createTagState(): TagState {
  const records = createKnownRecords();
  return { parsed: new Map(), records, database: createMetadataDatabase(droppedRecordsOf(records)) };
}
