/// <reference types="vite/client" />
declare const __ORVALE_SERVICE_URL__: string;
/** True only in the local-library bench's profile build (see shared/scanProfile.ts). */
declare const __ORVALE_SCAN_PROFILE__: boolean;
