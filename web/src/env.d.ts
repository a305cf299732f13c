/// <reference types="vite/client" />
declare const __ORVALE_SERVICE_URL__: string;
